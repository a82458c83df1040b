/*
 * The controller behind the DE pages of a loaded process. It loads a process by reference into the
 * data module's process view, then adds, searches and removes DE rows under it and posts their
 * child rows (invoices, volumes, RE numbers, other documents, complementary information and its
 * processes) through the views that visoesDe returns for the same data module. The free functions
 * at the top hold the rules that need no view: operation flags, text joining and CSV keys. Most
 * actions first check carregado() or editando() and change nothing otherwise; after a child row is
 * posted or removed, garantirEdicao puts the DE row back in edit. The UI hears of changes through
 * signals such as statusAlterado and operacaoAlterada, and every question or warning goes through
 * the Prompts object.
 */
#include "de/core/ControladorDe.h"

#include "app/core/TDM.h"
#include "app/core/Texto.h"
#include "de/core/VisoesDe.h"
#include "fiscal/LeitorNFe.h"
#include "platform/db/CachedView.h"
#include "platform/db/Database.h"
#include "platform/io/Numero.h"
#include "platform/prompts/Prompts.h"

#include <QFile>

#include <cmath>

#include <stdexcept>

namespace vestra::de {

using db::CachedView;
using State = CachedView::State;
using namespace Qt::StringLiterals;

namespace {

// Title of the message boxes shown by this controller.
const QString kAtencao = u"Atenção"_s;

// True in the Editing and Inserting states; any other state counts as browsing.
bool emEdicao(const CachedView &v)
{
    return v.state() == State::Editing || v.state() == State::Inserting;
}

// An invalid variant, a null one and a string of only spaces all count as no value, so " " is null
// here while the number 0 is not.
bool nulo(const QVariant &v)
{
    return !v.isValid() || v.isNull() || (v.typeId() == QMetaType::QString && v.toString().trimmed().isEmpty());
}

// Calls clearFilter only when a filter is actually set.
void semFiltro(CachedView &v)
{
    if (!v.filter().isEmpty())
        v.clearFilter();
}

// Starts a new row unless one is already in edit or insert. The alterar* methods call edit on the
// current row, so the next save posts into that row instead of appending a new one.
void iniciarSeNavegando(CachedView &v)
{
    if (!emEdicao(v))
        v.append();
}

// Blank input is stored as an invalid QVariant (null) rather than as spaces; any other text is
// stored trimmed.
QVariant textoOuNulo(const QString &t)
{
    return t.trimmed().isEmpty() ? QVariant() : QVariant(t.trimmed());
}

// A whole number typed into a field; empty is no value. Anything else ends
// the save with the conversion error.
QVariant inteiroDe(const QString &t, const QString &campo)
{
    const QString s = t.trimmed();
    if (s.isEmpty())
        return {};
    bool ok = false;
    const int n = s.toInt(&ok);
    // toInt accepts only a plain integer, so "12.5" or "1 000" throws here with the field label
    // the caller passed in.
    if (!ok)
        throw std::runtime_error(
            u"\"%1\" não é um número inteiro válido (%2)."_s.arg(s, campo).toStdString());
    return n;
}

// One cover row of a process, holding the values a new DE copies: exporter CNPJ and name, the two
// unit codes, the RE number, and the NF-e keys of its items.
struct Capa {
    int codigo = 0;
    QString cnpj, exportador, despacho, embarque, numRe;
    QStringList chaves; // the items' NF-e keys, in item order
};

// Reads the covers of one process in cover-code order, keeping only the cover whose code equals
// somente when it is given. It then reads the non-blank NF-e keys of each kept cover in item
// order. Everything runs in one read-only transaction that is committed at the end; the cover
// statement lives in its own block and is destroyed before the item statement is prepared.
QVector<Capa> lerCapas(db::Connection &c, int codProcesso, std::optional<int> somente)
{
    db::Transaction t(c, db::Transaction::Mode::ReadOnly);
    QVector<Capa> capas;
    {
        db::Statement s(t, u"select COD_CAPA, EXP_CNPJ, EXP_EXPORTADOR, DESPACHO_COD, EMBARQUE_COD, NUM_RE from "
                            "PROCESSO_CAPA where COD_PROCESSO = ? order by COD_CAPA"_s);
        s.bindAll({codProcesso});
        s.execute();
        while (s.fetch()) {
            Capa k{s.value(0).toInt(), s.value(1).toString(), s.value(2).toString(),
                   s.value(3).toString(), s.value(4).toString(), s.value(5).toString(), {}};
            // An empty optional keeps every cover; a code that matches no cover leaves the list
            // empty.
            if (!somente || *somente == k.codigo)
                capas << k;
        }
    }
    // Prepared once and re-bound for each cover; keys that trim to nothing are skipped.
    db::Statement s(t, u"select CHAVE_NFE from PROCESSO_CAPA_ITEM where COD_PROCESSO = ? and COD_CAPA = ? and "
                        "CHAVE_NFE is not null order by COD_ITEM"_s);
    for (Capa &k : capas) {
        s.bindAll({codProcesso, k.codigo});
        s.execute();
        while (s.fetch())
            if (const QString chave = s.value(0).toString().trimmed(); !chave.isEmpty())
                k.chaves << chave;
    }
    t.commit();
    return capas;
}

} // namespace

// ----------------------------------------------------------- pure rules

EstadoOperacao estadoOperacao(const QVariant &operacao, const QVariant &detalhe)
{
    EstadoOperacao e;
    // A null or blank operation becomes 0, which matches no case, so every flag stays false.
    switch (nulo(operacao) ? 0 : operacao.toInt()) {
    // Operation 1 sets detalhamento and unidades, 4 only unidades, and 2 and 3 one flag each.
    case 1:
        e.detalhamento = e.unidades = true;
        break;
    case 4:
        e.unidades = true;
        break;
    case 2:
        e.posteriori = true;
        break;
    case 3:
        e.antecipado = true;
        break;
    default:
        break;
    }
    // The detail is read only when detalhamento is set, i.e. for operation 1: (1, 3) sets
    // estabelecimento, (1, 9) sitEspeciais, and (2, 3) neither.
    if (e.detalhamento && !nulo(detalhe)) {
        e.estabelecimento = detalhe.toInt() == 3;
        e.sitEspeciais = detalhe.toInt() == 9;
    }
    return e;
}

// Returns the combined text, or nullopt when it would be longer than tamanho; a tamanho of 0 or
// less means no limit. Example: atual "abc", novo "de", no replace, tamanho 4 gives "abcde", which
// is 5 long, so nullopt.
std::optional<QString> juntarTexto(const QString &atual, const QString &novo, bool substituir, int tamanho)
{
    const QString r = substituir || atual.isEmpty() ? novo : atual + novo;
    if (tamanho > 0 && r.size() > tamanho)
        return std::nullopt;
    return r;
}

// The position is clamped into the text: for "abc", position 10 appends at the end and -1 inserts
// at the start.
QString inserirNoCursor(const QString &texto, int posicao, const QString &valor)
{
    const int p = qBound(0, posicao, int(texto.size()));
    return texto.left(p) + valor + texto.mid(p);
}

// Status line with the DE count: 3 gives "Há 3 DDE\s cadastradas.".
QString textoDdesCadastradas(int n)
{
    return u"Há "_s + QString::number(n) + u" DDE\\s cadastradas."_s;
}

// One key per input line, built from that line's digits alone, in order; lines with no digits are
// dropped. "35-1234;x\r" gives "351234", so separators and carriage returns disappear, and two
// keys on one line merge into a single string.
QStringList chavesCsv(const QByteArray &conteudo)
{
    QStringList r;
    for (const QByteArray &linha : conteudo.split('\n')) {
        QString d;
        for (char c : linha)
            if (c >= '0' && c <= '9')
                d += QLatin1Char(c);
        if (!d.isEmpty())
            r << d;
    }
    return r;
}

// ------------------------------------------------------------ controller

ControladorDe::ControladorDe(TDM &dm, Prompts &prompts, Pesquisador pesquisar, QObject *parent)
    : QObject(parent), m_dm(dm), m_prompts(prompts), m_pesquisar(std::move(pesquisar))
{
    // The follow-up's current row under the loaded process; its view is the
    // process registers' and is found by name, so the DE links none of them.
    m_acompanhamento = [&dm](const QString &coluna) {
        // Empty text when no view of that name is registered, when it is closed, or when it has no
        // current row.
        const CachedView *f = dm.visao(u"cdsProcesso_FollowUp"_s);
        return f && f->isOpen() && f->currentRow() ? f->text(coluna) : QString();
    };
}

// Clears the filters that pesquisarDe and carregar set on the shared DE and process views. An
// exception is logged here, because one leaving a destructor would end the program.
ControladorDe::~ControladorDe()
{
    try {
        semFiltro(dde());
        CachedView &p = *m_dm.cdsProcesso;
        if (!p.filter().isEmpty())
            p.clearFilter();
    } catch (const std::exception &e) {
        qWarning("DE: %s", e.what());
    }
}

// Each accessor asks visoesDe(m_dm) on every call; no view is stored in the controller.
VisoesDe &ControladorDe::visoes() const { return visoesDe(m_dm); }
CachedView &ControladorDe::dde() const { return *visoes().cdsProcesso_DDE; }
CachedView &ControladorDe::notas() const { return *visoes().cdsProcesso_DDE_Estab_NF; }
CachedView &ControladorDe::volumes() const { return *visoes().cdsProcesso_DDE_Volume; }
CachedView &ControladorDe::res() const { return *visoes().cdsProcesso_DDE_RE; }
CachedView &ControladorDe::outrosDocs() const { return *visoes().cdsProcesso_DDE_Outros_Docs; }
CachedView &ControladorDe::info() const { return *visoes().cdsProcesso_DDE_Info_Compl; }
CachedView &ControladorDe::processos() const { return *visoes().cdsProcesso_DDE_Info_Compl_Proc; }

// Shows the warning and returns false, so a caller can fail with a message in one line: return
// aviso(...).
bool ControladorDe::aviso(const QString &texto)
{
    m_prompts.mensagem(Icone::Aviso, kAtencao, texto);
    return false;
}

// True only when the user presses Yes; No is the default button.
bool ControladorDe::pergunta(const QString &texto)
{
    return m_prompts.mensagem(Icone::Aviso, kAtencao, texto, BotaoSim | BotaoNao, BotaoNao) == BotaoSim;
}

// Look-ups and field setters check this, so none of them runs unless a process is loaded and its
// DE row is in edit or insert.
bool ControladorDe::editando() const
{
    return carregado() && emEdicao(dde());
}

// After a child row is posted or deleted the DE is back in edit, since the
// user usually goes on working on its pages.
void ControladorDe::garantirEdicao()
{
    // Does nothing without a current DE row, or when that row is already in edit or insert.
    if (carregado() && dde().currentRow() && !emEdicao(dde()))
        dde().edit();
}

// --------------------------------------------------------- the process

QString ControladorDe::expandirReferencia(const QString &digitado) const
{
    // The configuration is opened on demand. An empty configuration gives an empty mask, and
    // today's date comes from the data module's clock, so tests can fix it.
    CachedView &config = *m_dm.cdsConfiguracao;
    if (!config.isOpen())
        config.open();
    const QString mascara = config.isEmpty() ? QString() : config.text(u"PROCESSO_MASCARA"_s);
    return vestra::expandirReferencia(mascara, digitado, m_dm.relogio().today());
}

bool ControladorDe::descarregar()
{
    CachedView &processo = *m_dm.cdsProcesso;
    if (processo.isOpen() && !processo.close())
        return false; // the user stays with the pending changes
    // The controller is marked unloaded and the UI shows the cover with the tabs disabled only
    // after the process view has closed.
    m_carregado = false;
    emit mostrarCapa();
    emit abasHabilitadas(false);
    emit statusAlterado();
    return true;
}

bool ControladorDe::carregar(const QString &referencia)
{
    // A blank reference, or a close the user refuses in descarregar, stops the load before the
    // view is reopened.
    const QString ref = referencia.trimmed();
    if (ref.isEmpty() || !descarregar())
        return false;
    CachedView &processo = *m_dm.cdsProcesso;
    // Old parameters are cleared before NUM_REFERENCIA is set, and the filter on REFERENCIA keeps
    // only the rows of that same reference.
    processo.clearParams();
    processo.setParam(u"NUM_REFERENCIA"_s, ref);
    processo.setFilter(db::Filter::equals(u"REFERENCIA"_s, ref));
    processo.open();
    // When nothing is found, m_carregado stays false from descarregar, so carregado() also stays
    // false.
    if (processo.isEmpty()) {
        m_prompts.mensagem(Icone::Aviso, kAtencao, u"Processo não encontrado"_s);
        emit focarReferencia();
        emit statusAlterado();
        return false;
    }
    m_carregado = true;
    // After a load the DE view shows every DE of the process, even if an earlier search left a
    // filter on it.
    semFiltro(dde());
    emit abasHabilitadas(true);
    emit mostrarCapa();
    emit focarExportador();
    emit statusAlterado();
    emit operacaoAlterada();
    return true;
}

bool ControladorDe::pesquisarProcesso()
{
    // The picker returns the referencia column of the chosen row; blank text ends the search with
    // false.
    const QString ref = m_pesquisar(PedidoPesquisa{u"processo order by cod_processo desc"_s,
                                                   u"referencia, ref_cliente, cod_processo"_s, 2, u"referencia"_s, {}});
    if (ref.trimmed().isEmpty())
        return false;
    // The UI hears the chosen reference before the load runs, even if that load then fails.
    emit referenciaEscolhida(ref);
    return carregar(ref);
}

bool ControladorDe::carregado() const
{
    // Needs the flag and an open, non-empty process view, so a process view closed elsewhere also
    // counts as not loaded.
    return m_carregado && m_dm.cdsProcesso->isOpen() && !m_dm.cdsProcesso->isEmpty();
}

int ControladorDe::contarDdes() const
{
    int n = 0;
    // Rows marked deleted or dropped are left out of the count.
    for (const db::RowPtr &r : dde().allRows())
        if (!r->deleted && !r->dropped)
            ++n;
    return n;
}

QString ControladorDe::textoStatus() const
{
    return carregado() ? textoDdesCadastradas(contarDdes()) : QString();
}

// ------------------------------------------------------------- the DEs

bool ControladorDe::pesquisarDe()
{
    if (!carregado())
        return false;
    // The filter is cleared before the look-up, then set again to the chosen COD_DDE alone, so the
    // DE view shows just that row until something clears the filter.
    semFiltro(dde());
    const QVariant processo = m_dm.cdsProcesso->value(u"COD_PROCESSO"_s);
    const QString cod = m_pesquisar(PedidoPesquisa{u"processo_dde order by cod_dde"_s, u"referencia, numero_dde, cod_dde"_s,
                                                   1, u"cod_dde"_s, {{u"COD_PROCESSO"_s, processo}}});
    // A blank pick, or a code not found in the view, returns false with the filter already
    // cleared.
    if (cod.trimmed().isEmpty() || !dde().locate(u"COD_DDE"_s, cod.trimmed().toInt()))
        return false;
    dde().setFilter(db::Filter::equals(u"COD_DDE"_s, cod.trimmed()));
    emit operacaoAlterada();
    return true;
}

void ControladorDe::inserirDe()
{
    if (!carregado())
        return;
    CachedView &d = dde();
    semFiltro(d);
    CachedView &processo = *m_dm.cdsProcesso;
    // The new REFERENCIA is the first 8 characters of the process reference, a dash, and the DE
    // count plus one padded to three digits: "AB123456789" with 2 DEs gives "AB123456-003".
    const int codProcesso = processo.value(u"COD_PROCESSO"_s).toInt();
    const int quantos = contarDdes();
    d.append();
    d.setValue(u"REFERENCIA"_s, processo.text(u"REFERENCIA"_s).left(8) + u'-'
                                    + QString::number(quantos + 1).rightJustified(3, u'0'));

    // The covers are read straight from the connection, not through a view.
    QVector<Capa> capas = lerCapas(m_dm.conexao(), codProcesso, std::nullopt);
    // With no covers the new DE holds only its reference and is not posted.
    if (capas.isEmpty()) {
        emit statusAlterado();
        return; // the row stays being inserted
    }
    // With several covers and a No answer, the user picks a single cover. A pick that is not a
    // number, or that matches none of the covers, keeps all of them.
    if (capas.size() > 1
        && m_prompts.mensagem(Icone::Aviso, kAtencao, u"Deseja vincular todas REs?"_s, BotaoSim | BotaoNao, BotaoNao)
               != BotaoSim) {
        const QString escolhida =
            m_pesquisar(PedidoPesquisa{u"processo_capa order by cod_capa"_s, u"referencia, num_re, exp_exportador, cod_capa"_s,
                                       3, u"cod_capa"_s, {{u"COD_PROCESSO"_s, codProcesso}}});
        bool ok = false;
        const int cod = escolhida.trimmed().toInt(&ok);
        if (ok) {
            QVector<Capa> uma;
            for (const Capa &k : capas)
                if (k.codigo == cod)
                    uma << k;
            if (!uma.isEmpty())
                capas = uma;
        }
    }

    // The first cover, by lowest code unless one was picked, supplies the exporter and unit values
    // of the DE.
    const Capa &atual = capas.first();
    d.setValue(u"CPFCNPJ"_s, textoOuNulo(atual.cnpj));
    d.setValue(u"NOME_EXPORTADOR"_s, textoOuNulo(atual.exportador));
    // The transport mode is copied only when found in cdsViaTransporte, padded to two digits (4
    // becomes "04"), with its description.
    const QVariant via = processo.value(u"VIA_TRANSPORTE"_s);
    CachedView &vias = *m_dm.cdsViaTransporte;
    if (!nulo(via)) {
        if (!vias.isOpen())
            vias.open();
        if (vias.locate(u"CODIGO"_s, via.toInt())) {
            d.setValue(u"VIA_TRANSP"_s, QString::number(via.toInt()).rightJustified(2, u'0'));
            d.setValue(u"VIA_TRANSP_DESC"_s, vias.text(u"DESCRICAO"_s));
        }
    }
    // A new DE starts with operation 1 and detail 1.
    d.setValue(u"TP_OPERACAO"_s, 1);
    d.setValue(u"TP_OPERACAO_DETALHE"_s, 1);
    if (!atual.despacho.trimmed().isEmpty())
        d.setValue(u"UL_DESPACHO"_s, atual.despacho.trimmed());
    if (!atual.embarque.trimmed().isEmpty())
        d.setValue(u"UL_EMBARQUE"_s, atual.embarque.trimmed());
    d.setValue(u"REALIZADO_TRANSITO"_s, u"N"_s);
    // The DE is posted before its child rows are added. COD_DDE is read after the post and used to
    // make the row current again at the end.
    d.post();
    const int codDde = d.value(u"COD_DDE"_s).toInt();

    {
        // The SequenciaChaves object lives for the whole block holding the child posts and is
        // released when the block ends.
        TDM::SequenciaChaves sequencia(m_dm);
        CachedView &nf = notas();
        CachedView &re = res();
        for (const Capa &k : capas) {
            for (const QString &chave : k.chaves) {
                bool existe = false;
                // A key already among the invoices is skipped, compared trimmed and
                // case-insensitively. The scan also sees rows added for earlier covers, so a key
                // shared by two covers is added once.
                const int f = nf.fieldIndex(u"CHAVE_NFE"_s);
                for (int i = 0; i < nf.recordCount() && !existe; ++i)
                    existe = nf.value(i, f).toString().trimmed().compare(chave, Qt::CaseInsensitive) == 0;
                if (existe)
                    continue;
                nf.append();
                nf.setValue(u"TIPO_NF"_s, 0);
                nf.setValue(u"CHAVE_NFE"_s, chave);
                nf.post();
            }
            // The RE rows come from the cover's number: its digits, with the last three giving how
            // many rows to add. "261234567003" adds 26/1234567-001 A, -002 A and -003 A; a number
            // with no digits adds none.
            const QString digitos = SomenteNumeros(k.numRe);
            if (digitos.isEmpty())
                continue;
            bool ok = false;
            const int n = digitos.right(3).toInt(&ok);
            for (int i = 1; ok && i <= n; ++i) {
                re.append();
                re.setValue(u"NUMERO_RE"_s, digitos.left(2) + u'/' + digitos.mid(2, 7) + u'-'
                                                + QString::number(i).rightJustified(3, u'0') + u" A"_s);
                re.post();
            }
        }
    }
    // Then the new DE is made current again by its code and put back in edit.
    semFiltro(d);
    d.locate(u"COD_DDE"_s, codDde);
    garantirEdicao();
    emit statusAlterado();
    emit operacaoAlterada();
}

bool ControladorDe::excluirDe()
{
    // Nothing is deleted when no DE is counted, or when the user does not confirm.
    if (!carregado() || contarDdes() == 0)
        return false;
    if (!pergunta(u"Desejar apagar essa DE?"_s))
        return false;
    CachedView &d = dde();
    // A DE not yet posted is only cancelled; an edited one drops its changes before the row is
    // removed.
    if (d.state() == State::Inserting) {
        d.cancel();
    } else {
        if (d.state() == State::Editing)
            d.cancel();
        d.remove();
    }
    emit statusAlterado();
    emit operacaoAlterada();
    return true;
}

// ------------------------------------------------ operation and detail

EstadoOperacao ControladorDe::estado() const
{
    // Without a loaded process or a current DE, every flag is false.
    if (!carregado() || !dde().currentRow())
        return {};
    return estadoOperacao(dde().value(u"TP_OPERACAO"_s), dde().value(u"TP_OPERACAO_DETALHE"_s));
}

void ControladorDe::operacaoEscolhida(int operacao)
{
    if (!editando())
        return;
    dde().setValue(u"TP_OPERACAO"_s, operacao);
    // Any operation other than 1 clears the detail, which estadoOperacao reads only for operation
    // 1.
    if (operacao != 1)
        dde().setValue(u"TP_OPERACAO_DETALHE"_s, QVariant());
    emit operacaoAlterada();
}

void ControladorDe::detalheEscolhido(int detalhe)
{
    if (!editando())
        return;
    dde().setValue(u"TP_OPERACAO_DETALHE"_s, detalhe);
    emit operacaoAlterada();
}

// ----------------------------------------------------------- look-ups

bool ControladorDe::buscarExportador()
{
    if (!editando())
        return false;
    const QString cod = m_pesquisar(PedidoPesquisa{u"exportador"_s, u"nome_resumido, cnpj, codigo_exportador"_s, 2,
                                                   u"codigo_exportador"_s, {}});
    CachedView &exp = *m_dm.cdsExportador;
    if (cod.trimmed().isEmpty())
        return false;
    if (!exp.isOpen())
        exp.open();
    // The picked code must exist in the exporter view. Its name, and its CNPJ with only letters
    // and digits kept, are then copied into the DE.
    if (!exp.locate(u"CODIGO_EXPORTADOR"_s, cod.trimmed().toInt()))
        return false;
    dde().setValue(u"NOME_EXPORTADOR"_s, exp.value(u"NOME"_s));
    dde().setValue(u"CPFCNPJ"_s, textoOuNulo(SomenteAlfanumericos(exp.text(u"CNPJ"_s))));
    return true;
}

bool ControladorDe::buscarUnidade(const QString &coluna)
{
    // Only the two unit columns are accepted; any other column returns false without opening the
    // picker.
    if (!editando() || (coluna != u"UL_DESPACHO" && coluna != u"UL_EMBARQUE"))
        return false;
    const QString cod = m_pesquisar(PedidoPesquisa{u"TB_UNIDADESRF"_s, u"codigo, descricao"_s, 2, u"codigo"_s, {}});
    if (cod.trimmed().isEmpty())
        return false;
    dde().setValue(coluna, cod.trimmed());
    return true;
}

bool ControladorDe::buscarVia()
{
    if (!editando())
        return false;
    const QString cod = m_pesquisar(PedidoPesquisa{u"VIA"_s, u"codigo, descricao"_s, 2, u"codigo"_s, {}});
    if (cod.trimmed().isEmpty())
        return false;
    CachedView &vias = *m_dm.cdsViaTransporte;
    if (!vias.isOpen())
        vias.open();
    // The picked code is stored even when it is not among the transport modes. VIA_TRANSP_DESC is
    // set only on a match and otherwise left as it was.
    dde().setValue(u"VIA_TRANSP"_s, cod.trimmed().rightJustified(2, u'0'));
    if (vias.locate(u"CODIGO"_s, cod.trimmed().toInt()))
        dde().setValue(u"VIA_TRANSP_DESC"_s, vias.text(u"DESCRICAO"_s));
    return true;
}

bool ControladorDe::buscarTexto(AlvoTexto alvo)
{
    if (!editando())
        return false;
    const QString cod = m_pesquisar(PedidoPesquisa{u"TB_TEXTO order by DESCRICAO_RESUMIDA"_s,
                                                   u"REFERENCIA, DESCRICAO_RESUMIDA, DESCRICAO, COD_TEXTO"_s, 3,
                                                   u"COD_TEXTO"_s, {}});
    CachedView &textos = *m_dm.cdsTexto;
    if (!textos.isOpen())
        textos.open();
    bool ok = false;
    const int codigo = cod.trimmed().toInt(&ok);
    if (!ok || !textos.locate(u"COD_TEXTO"_s, codigo))
        return false; // a code not in the texts changes nothing
    const QString novo = textos.text(u"DESCRICAO"_s);
    // A Dispensa target writes the DE's NF_DISPENSADA. Any other target writes INFO_COMPL of the
    // complementary information row, which infoEmEdicao puts in edit or appends.
    CachedView &v = alvo == AlvoTexto::Dispensa ? dde() : infoEmEdicao();
    const QString coluna = alvo == AlvoTexto::Dispensa ? u"NF_DISPENSADA"_s : u"INFO_COMPL"_s;
    const QString atual = v.text(coluna);
    // The user is asked only when the field already holds text; a No answer appends the new text
    // to the old.
    const bool substituir = atual.isEmpty() || pergunta(u"Deseja apagar o texto anterior?"_s);
    // The field size limits the result; a size of 0 turns the check off in juntarTexto.
    const int tamanho = v.field(coluna).size;
    const std::optional<QString> r = juntarTexto(atual, novo, substituir, tamanho);
    if (!r)
        return aviso(u"O texto não cabe no campo, que tem no máximo %1 caracteres. Nada foi alterado."_s.arg(tamanho));
    v.setValue(coluna, *r);
    return true;
}

// Returns the complementary information view ready for changes. A row being inserted is returned
// as it is, an empty view gets a new row, and a browsed row is put in edit.
CachedView &ControladorDe::infoEmEdicao()
{
    CachedView &i = info();
    if (i.state() == State::Inserting)
        return i;
    if (i.isEmpty())
        i.append();
    else if (i.state() != State::Editing)
        i.edit();
    return i;
}

// ----------------------------------------------------------- invoices

bool ControladorDe::salvarNota(const EntradaNota &e)
{
    if (!carregado() || !dde().currentRow())
        return false;
    CachedView &nf = notas();
    iniciarSeNavegando(nf);
    // Type 0 marks an electronic invoice and 1 any other, which is how alterarNota reads it back.
    nf.setValue(u"TIPO_NF"_s, e.eletronica ? 0 : 1);
    nf.setValue(u"CNPJ"_s, textoOuNulo(e.cnpj));
    nf.setValue(u"ANO_NF"_s, textoOuNulo(e.ano));
    nf.setValue(u"SERIE"_s, textoOuNulo(e.serie));
    // A number that is not an integer throws from inteiroDe and leaves the row unposted, holding
    // the fields set so far.
    nf.setValue(u"NUMERO"_s, inteiroDe(e.numero, u"Número"_s));
    // Electronic invoices keep a key and no range; the others keep a range and no key.
    if (e.eletronica) {
        const QString chave = e.chave.trimmed();
        nf.setValue(u"CHAVE_NFE"_s, textoOuNulo(chave));
        nf.setValue(u"FAIXA_INICIO"_s, QVariant());
        nf.setValue(u"FAIXA_FIM"_s, QVariant());
        // An invalid key is kept only when the user answers Yes.
        if (!ValidarChaveAcesso(chave)
            && m_prompts.mensagem(Icone::Erro, kAtencao, u"Existe algum erro na chave da NFe, deseja manter a chave?"_s,
                                  BotaoSim | BotaoNao, BotaoNao)
                   != BotaoSim)
            return false; // the row stays unposted
    } else {
        nf.setValue(u"CHAVE_NFE"_s, QVariant());
        nf.setValue(u"FAIXA_INICIO"_s, inteiroDe(e.faixaInicio, u"Faixa / Inicio"_s));
        nf.setValue(u"FAIXA_FIM"_s, inteiroDe(e.faixaFim, u"Faixa / Fim"_s));
    }
    nf.post();
    garantirEdicao();
    return true;
}

// Puts the current invoice in edit and returns its fields as text. salvarNota then writes into
// this same row, because iniciarSeNavegando does not append while the view is editing.
std::optional<ControladorDe::EntradaNota> ControladorDe::alterarNota()
{
    CachedView &nf = notas();
    if (!nf.currentRow())
        return std::nullopt;
    nf.edit();
    EntradaNota e;
    e.eletronica = nf.value(u"TIPO_NF"_s).toInt() == 0;
    e.chave = nf.text(u"CHAVE_NFE"_s);
    e.cnpj = nf.text(u"CNPJ"_s);
    e.ano = nf.text(u"ANO_NF"_s);
    e.serie = nf.text(u"SERIE"_s);
    e.numero = nf.text(u"NUMERO"_s);
    e.faixaInicio = nf.text(u"FAIXA_INICIO"_s);
    e.faixaFim = nf.text(u"FAIXA_FIM"_s);
    return e;
}

void ControladorDe::excluirNota()
{
    if (notas().currentRow())
        notas().remove();
    // garantirEdicao runs even when there was no row to remove.
    garantirEdicao();
}

bool ControladorDe::excluirTodasNotas()
{
    if (notas().isEmpty() || !pergunta(u"Deseja apagar todos registros?"_s))
        return false;
    // Removes from the current position, one row at a time, until none is left.
    while (!notas().isEmpty())
        notas().remove();
    garantirEdicao();
    return true;
}

bool ControladorDe::podeImportarCsv() const
{
    // An import needs a DE to attach to, either one already counted or one being inserted, and no
    // invoice may be in edit or insert.
    return carregado() && (contarDdes() > 0 || dde().state() == State::Inserting) && !emEdicao(notas());
}

int ControladorDe::importarCsvNotas()
{
    if (!podeImportarCsv())
        return 0;
    const QString arquivo = m_prompts.abrirArquivo(u"Abrir arquivo CSV"_s, {}, u"*.CSV (*.CSV *.csv)"_s);
    if (arquivo.isEmpty())
        return 0;
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly)) {
        m_prompts.mensagem(Icone::Erro, kAtencao, u"Arquivo %1: %2"_s.arg(arquivo, f.errorString()));
        return 0;
    }
    const QStringList chaves = chavesCsv(f.readAll());
    const int tamanho = notas().field(u"CHAVE_NFE"_s).size;
    // Every key is checked against the CHAVE_NFE size first, so one key that is too long rejects
    // the whole file before any row is added.
    for (int i = 0; i < chaves.size(); ++i)
        if (chaves[i].size() > tamanho) {
            aviso(u"A chave %1 tem %2 dígitos, mais que os %3 de uma chave de acesso. Nenhuma chave foi importada."_s
                      .arg(chaves[i])
                      .arg(chaves[i].size())
                      .arg(tamanho));
            return 0;
        }
    TDM::SequenciaChaves sequencia(m_dm);
    // Each key becomes an electronic invoice row, posted one by one; the count returned is the
    // number of keys in the file.
    for (const QString &chave : chaves) {
        notas().append();
        notas().setValue(u"TIPO_NF"_s, 0);
        notas().setValue(u"CHAVE_NFE"_s, chave);
        notas().post();
    }
    garantirEdicao();
    return int(chaves.size());
}

std::optional<QString> ControladorDe::importarXmlNota()
{
    if (!editando())
        return std::nullopt;
    const QString arquivo = m_prompts.abrirArquivo(u"Abrir arquivo XML"_s, {}, u"*.XML (*.XML *.xml)"_s);
    if (arquivo.isEmpty())
        return std::nullopt;
    const fiscal::LeituraNFe l = fiscal::lerArquivoNFe(arquivo);
    if (!l.nfe) {
        m_prompts.mensagem(Icone::Erro, kAtencao, l.erro);
        return std::nullopt;
    }
    // Only the key of the parsed invoice is returned; no row is written here.
    return l.nfe->chave();
}

// ---------------------------------------------------- other documents

std::optional<QString> ControladorDe::buscarTipoDocumento()
{
    if (!editando())
        return std::nullopt;
    const QString cod =
        m_pesquisar(PedidoPesquisa{u"documento_instrutivo"_s, u"descricao, codigo"_s, 2, u"codigo"_s, {}});
    if (cod.trimmed().isEmpty())
        return std::nullopt;
    return cod.trimmed();
}

bool ControladorDe::salvarOutroDoc(const QString &tipo, const QString &identificador)
{
    if (!carregado() || !dde().currentRow())
        return false;
    CachedView &o = outrosDocs();
    iniciarSeNavegando(o);
    // A blank type or identifier is stored as null.
    o.setValue(u"TIPO"_s, textoOuNulo(tipo));
    o.setValue(u"IDENTIFICADOR"_s, textoOuNulo(identificador));
    o.post();
    garantirEdicao();
    return true;
}

std::optional<QPair<QString, QString>> ControladorDe::alterarOutroDoc()
{
    CachedView &o = outrosDocs();
    if (!o.currentRow())
        return std::nullopt;
    o.edit();
    return qMakePair(o.text(u"TIPO"_s), o.text(u"IDENTIFICADOR"_s));
}

void ControladorDe::excluirOutroDoc()
{
    if (outrosDocs().currentRow())
        outrosDocs().remove();
    garantirEdicao();
}

// ------------------------------------------------------------ volumes

QString ControladorDe::descricaoEspecie(const QString &codigo) const
{
    const QString c = codigo.trimmed();
    if (c.isEmpty())
        return {};
    CachedView &especies = *m_dm.cdsEspecie;
    if (!especies.isOpen())
        especies.open();
    // The code is padded to two digits before the look-up, so "5" finds "05"; an unknown code
    // gives empty text.
    return especies.locate(u"CODIGO"_s, c.rightJustified(2, u'0')) ? especies.text(u"DESCRICAO"_s) : QString();
}

std::optional<QString> ControladorDe::buscarEspecie()
{
    const QString cod = m_pesquisar(PedidoPesquisa{u"tb_especie"_s, u"descricao, codigo"_s, 2, u"codigo"_s, {}});
    if (cod.trimmed().isEmpty())
        return std::nullopt;
    return cod.trimmed();
}

// Sums PESO_BRUTO over every volume row, a null weight counting as 0, and writes the rounded total
// into the DE. garantirEdicao runs first because the setValue on the DE follows.
void ControladorDe::totalVolumes()
{
    CachedView &v = volumes();
    const int f = v.fieldIndex(u"PESO_BRUTO"_s);
    double soma = 0;
    for (int i = 0; i < v.recordCount(); ++i)
        soma += v.value(i, f).toDouble();
    garantirEdicao();
    dde().setValue(u"CARGA_PESO_BRUTO_TOTAL"_s, io::arredondar(soma, 5));
}

bool ControladorDe::salvarVolume(const EntradaVolume &e)
{
    // Species and description are required. An unreadable weight throws with io::recusaNumero's
    // message before any row is touched.
    if (!carregado() || !dde().currentRow() || e.especie.trimmed().isEmpty() || e.descricao.trimmed().isEmpty())
        return false;
    QVariant peso;
    if (!e.peso.trimmed().isEmpty()) {
        const io::LeituraNumero n = io::lerNumero(e.peso);
        if (!n.valor)
            throw std::runtime_error(io::recusaNumero(e.peso).toStdString());
        peso = *n.valor;
    }
    CachedView &v = volumes();
    iniciarSeNavegando(v);
    v.setValue(u"ESPECIE"_s, ZerosEsquerda(e.especie.trimmed(), 2));
    v.setValue(u"QUANTIDADE"_s, ZerosEsquerda(e.quantidade.trimmed(), 5));
    v.setValue(u"PESO_BRUTO"_s, peso);
    v.setValue(u"MARCACAO"_s, textoOuNulo(e.marca));
    v.post();
    totalVolumes();
    return true;
}

std::optional<ControladorDe::EntradaVolume> ControladorDe::alterarVolume()
{
    CachedView &v = volumes();
    if (!v.currentRow())
        return std::nullopt;
    v.edit();
    const QString especie = v.text(u"ESPECIE"_s).trimmed();
    // The description is looked up again from the species code, and a null weight becomes empty
    // text.
    return EntradaVolume{especie, descricaoEspecie(especie), v.text(u"QUANTIDADE"_s).trimmed(),
                         v.isNull(u"PESO_BRUTO"_s) ? QString()
                                                     : io::formatarComMascara(v.value(u"PESO_BRUTO"_s).toDouble(), {}),
                         v.text(u"MARCACAO"_s)};
}

void ControladorDe::excluirVolume()
{
    if (!volumes().currentRow())
        return;
    volumes().remove();
    // The total is worked out again after the removal.
    totalVolumes();
}

bool ControladorDe::pesoGranelDigitado(const QString &texto)
{
    if (!editando())
        return false;
    const QString t = texto.trimmed();
    if (t.isEmpty()) {
        dde().setValue(u"CARGA_GRANEL_PESO_BRUTO"_s, QVariant());
        return true;
    }
    const io::LeituraNumero n = io::lerNumero(t);
    if (!n.valor)
        return aviso(io::recusaNumero(t));
    // Only whole numbers that fit an int are stored: "1500" is stored as 1500, and a value with a
    // fraction gets the warning and changes nothing.
    if (*n.valor != std::floor(*n.valor) || std::abs(*n.valor) > 2147483647.0)
        return aviso(u"O peso bruto a granel é gravado em quilos inteiros: \"%1\" tem fração."_s.arg(t));
    dde().setValue(u"CARGA_GRANEL_PESO_BRUTO"_s, int(*n.valor));
    return true;
}

// --------------------------------------------------------- RE numbers

bool ControladorDe::salvarRe(const QString &campo)
{
    if (!carregado() || !dde().currentRow())
        return false;
    const auto preenchido = [](const QString &t) {
        const QString s = t.trimmed();
        return !s.isEmpty() && !s.contains(u'_');
    };
    // campo is the masked RE text: characters 11 to 13 hold the first addition and 17 to 19 the
    // last. A part counts as filled when it is not blank and holds no '_' placeholder, so
    // "26/1234567-001 A 003" posts 26/1234567-001, -002 and -003.
    const QString fff = campo.mid(11, 3);
    const QString lll = campo.mid(17, 3);
    CachedView &r = res();
    if (preenchido(fff) && preenchido(lll)) {
        bool ok1 = false, ok2 = false;
        const int de = fff.trimmed().toInt(&ok1);
        const int ate = lll.trimmed().toInt(&ok2);
        if (!ok1 || !ok2)
            throw std::runtime_error(u"\"%1\" não é uma faixa de adições válida."_s.arg(campo).toStdString());
        // A range that runs backwards shows a warning and writes nothing.
        if (ate < de)
            return aviso(u"A última adição (%1) é menor que a primeira (%2): nenhum RE foi gravado."_s.arg(lll, fff));
        TDM::SequenciaChaves sequencia(m_dm);
        for (int n = de; n <= ate; ++n) {
            iniciarSeNavegando(r);
            r.setValue(u"NUMERO_RE"_s, campo.left(11) + QString::number(n).rightJustified(3, u'0'));
            r.post();
        }
        garantirEdicao();
        return true;
    }
    // Without a first addition nothing is saved. With only the first, the whole text minus
    // trailing spaces and '_' is saved as one RE: "26/1234567-001 A ___" becomes "26/1234567-001
    // A".
    if (!preenchido(fff))
        return false;
    QString inteiro = campo;
    while (!inteiro.isEmpty() && (inteiro.back() == u' ' || inteiro.back() == u'_'))
        inteiro.chop(1);
    iniciarSeNavegando(r);
    r.setValue(u"NUMERO_RE"_s, inteiro);
    r.post();
    garantirEdicao();
    return true;
}

std::optional<QString> ControladorDe::alterarRe()
{
    CachedView &r = res();
    if (!r.currentRow())
        return std::nullopt;
    r.edit();
    return r.text(u"NUMERO_RE"_s);
}

void ControladorDe::excluirRe()
{
    if (res().currentRow())
        res().remove();
    garantirEdicao();
}

bool ControladorDe::podeImportarRe() const
{
    // An import is offered only when the loaded process has at least one cover, counted by a
    // direct query.
    return carregado()
           && m_dm.conexao()
                      .queryValue(u"select count(*) from PROCESSO_CAPA where COD_PROCESSO = ?"_s,
                                  {m_dm.cdsProcesso->value(u"COD_PROCESSO"_s)})
                      .toInt()
                  > 0;
}

bool ControladorDe::importarRe()
{
    if (!podeImportarRe())
        return false;
    // The covers of every process, by the process's code.
    const QString cod = m_pesquisar(PedidoPesquisa{u"processo_capa order by cod_processo desc"_s,
                                                   u"referencia, num_re, exp_exportador, cod_processo"_s, 3,
                                                   u"cod_processo"_s, {}});
    bool ok = false;
    const int codProcesso = cod.trimmed().toInt(&ok);
    if (!ok)
        return false;
    // Takes the digits of the first cover's NUM_RE for the chosen process; fewer than 12 digits
    // are refused with a warning.
    const QString digitos = SomenteNumeros(
        m_dm.conexao()
            .queryValue(u"select first 1 NUM_RE from PROCESSO_CAPA where COD_PROCESSO = ? order by COD_CAPA"_s,
                        {codProcesso})
            .toString());
    if (digitos.size() < 12)
        return aviso(u"A capa escolhida não tem um número de RE completo."_s);
    // Builds the masked text salvarRe expects: "261234567003" gives "26/1234567-001 A 003", and so
    // additions 1 to 3.
    return salvarRe(digitos.left(2) + u'/' + digitos.mid(2, 7) + u"-001 A "_s + digitos.mid(9, 3));
}

// ------------------------------------------ complementary information

std::optional<QString> ControladorDe::inserirAcompanhamento(const QString &coluna, const QString &texto, int posicao)
{
    if (!editando())
        return std::nullopt;
    CachedView &i = info();
    // A new information row that has changes is posted first; infoEmEdicao then puts the current
    // row in edit or appends one.
    if (i.state() == State::Inserting && i.isModified())
        i.post();
    infoEmEdicao();
    // The follow-up value goes in at the cursor of the text passed in, not of the stored value. A
    // result longer than the field returns nullopt and stores nothing.
    const QString valor = m_acompanhamento ? m_acompanhamento(coluna) : QString();
    const QString novo = inserirNoCursor(texto, posicao, valor);
    const int tamanho = i.field(u"INFO_COMPL"_s).size;
    if (novo.size() > tamanho) {
        aviso(u"O texto não cabe no campo, que tem no máximo %1 caracteres. Nada foi alterado."_s.arg(tamanho));
        return std::nullopt;
    }
    i.setValue(u"INFO_COMPL"_s, novo);
    return novo;
}

bool ControladorDe::salvarProcesso(const EntradaProcesso &e)
{
    // A tipo below 0 means none was chosen, the same -1 that alterarProcesso returns for a null
    // TIPO.
    if (!carregado() || !dde().currentRow() || e.tipo < 0 || e.numero.trimmed().isEmpty()
        || e.descricao.trimmed().isEmpty())
        return false;
    CachedView &i = info();
    // The complementary information row is posted before the process row: an empty view gets a new
    // row first, and a row in edit or insert is saved.
    if (i.isEmpty() || emEdicao(i)) {
        infoEmEdicao();
        i.post();
    }
    CachedView &p = processos();
    iniciarSeNavegando(p);
    p.setValue(u"TIPO"_s, e.tipo);
    p.setValue(u"NUMERO"_s, e.numero.trimmed());
    p.setValue(u"DESCRICAO"_s, e.descricao.trimmed());
    p.post();
    garantirEdicao();
    return true;
}

std::optional<ControladorDe::EntradaProcesso> ControladorDe::alterarProcesso()
{
    CachedView &p = processos();
    if (!p.currentRow())
        return std::nullopt;
    p.edit();
    return EntradaProcesso{p.isNull(u"TIPO"_s) ? -1 : p.value(u"TIPO"_s).toInt(), p.text(u"NUMERO"_s),
                           p.text(u"DESCRICAO"_s)};
}

void ControladorDe::excluirProcesso()
{
    if (processos().currentRow())
        processos().remove();
    garantirEdicao();
}

} // namespace vestra::de
