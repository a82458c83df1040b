/*
 * Plans the DU-E's NF-e commands without touching any view: importing parsed invoices, importing
 * one key's lookup answer, typing a paper invoice, and filling or adding referenced-NF rows. Each
 * planner builds a Planejador over the DU-E snapshot and its own copy of the registers. Every
 * question goes through Registro, which logs it in the plan. The result is a PlanoNFe of
 * column/value rows for items and sub-records, for new exporters, importers and units (negative
 * codes), and for capa changes. Registers created during a command are added to the copy, so later
 * invoices find them. A cancel or a refusal returns what was planned so far, with `cancelado` or
 * `recusa` set.
 */
#include "due/core/ImportacaoNFe.h"

#include "due/core/Ncm.h"
#include "platform/Clock.h"
#include "platform/io/Numero.h"
#include "platform/prompts/Prompts.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSet>

#include <algorithm>

namespace vestra::due {

using io::R2;
using io::R5;

// The first pair with that name is replaced in place, otherwise a new pair is appended, so a
// column never appears twice and keeps the position of its first set. Setting DECLARANTE to 3 and
// then to -1 leaves a single DECLARANTE pair holding -1.
void definirColuna(ColunasNFe &linha, const QString &coluna, const QVariant &valor)
{
    for (auto &par : linha)
        if (par.first == coluna) {
            par.second = valor;
            return;
        }
    linha.push_back({coluna, valor});
}

// A missing column gives an invalid QVariant, which converts to 0 or an empty text.
QVariant colunaDe(const ColunasNFe &linha, const QString &coluna)
{
    for (const auto &par : linha)
        if (par.first == coluna)
            return par.second;
    return {};
}

// Separators (-, ., space, / and \) are removed, and the rest must be exactly 44 characters. So a
// key typed in groups of four with spaces passes, while 43 digits give an empty result.
QString chaveNFeLimpa(const QString &digitada)
{
    QString c;
    for (const QChar ch : digitada)
        if (ch != u'-' && ch != u'.' && ch != u' ' && ch != u'/' && ch != u'\\')
            c += ch;
    if (c.size() != 44)
        return {};
    // The ASCII range is compared rather than isDigit, so digits of other scripts are refused.
    for (const QChar ch : std::as_const(c))
        if (ch < u'0' || ch > u'9')
            return {};
    return c;
}

namespace {

const QString kAtencao = QStringLiteral("Atenção");

// Forwards to the user's prompts and writes down what was shown.
class Registro {
public:
    // Both references are kept, so the prompts and the plan's question list must outlive the
    // Registro.
    Registro(Prompts &p, QStringList &perguntas) : m_p(p), m_perguntas(perguntas) {}

    // Each question is logged as "title|text" before it is shown; the default button is No unless
    // `padraoSim`.
    bool sim(const QString &texto, bool padraoSim = false)
    {
        m_perguntas << kAtencao + u'|' + texto;
        return m_p.mensagem(Icone::Pergunta, kAtencao, texto, BotaoSim | BotaoNao, padraoSim ? BotaoSim : BotaoNao)
               == BotaoSim;
    }
    Botao caixa(Icone icone, const QString &titulo, const QString &texto, Botoes botoes, Botao padrao)
    {
        m_perguntas << titulo + u'|' + texto;
        return m_p.mensagem(icone, titulo, texto, botoes, padrao);
    }
    void aviso(const QString &texto) { caixa(Icone::Aviso, kAtencao, texto, BotaoOk, BotaoOk); }
    // Empty when the user cancelled; the log line holds the label, not the proposed value.
    std::optional<QString> entrada(const QString &titulo, const QString &rotulo, const QString &valor = {})
    {
        m_perguntas << titulo + u'|' + rotulo;
        return m_p.entrada(titulo, rotulo, valor);
    }
    // An input box whose cancel gives the proposed value back.
    QString texto(const QString &titulo, const QString &rotulo, const QString &valor = {})
    {
        // Cancelling gives back `valor`, so a cancelled box and an unchanged answer look the same
        // to the caller.
        return entrada(titulo, rotulo, valor).value_or(valor);
    }
    // Input boxes for numbers: the one decimal rule refuses what it cannot
    // read, and asks again; nothing when cancelled.
    std::optional<NumeroDigitado> numero(const QString &titulo, const QString &rotulo, const QString &valor = {})
    {
        m_perguntas << titulo + u'|' + rotulo;
        return m_p.entradaNumero(titulo, rotulo, valor);
    }
    // An empty outer optional means the box was cancelled; the inner value is passed on as the
    // prompts return it.
    std::optional<std::optional<int>> inteiro(const QString &titulo, const QString &rotulo, const QString &valor = {})
    {
        m_perguntas << titulo + u'|' + rotulo;
        return m_p.entradaInteiro(titulo, rotulo, valor);
    }
    // A number's text as typed, or the proposed one when cancelled.
    QString textoNumero(const QString &titulo, const QString &rotulo, const QString &valor = {})
    {
        // Cancelling gives back the proposed text; a typed text is returned as typed, even if it
        // cannot be read as a number.
        const auto n = numero(titulo, rotulo, valor);
        return n ? n->texto : valor;
    }

private:
    Prompts &m_p;
    QStringList &m_perguntas;
};

// Empty when io::lerNumero cannot read the text.
std::optional<double> numeroDigitado(const QString &t)
{
    return io::lerNumero(t).valor;
}

// Every non-digit character is dropped, so "8471.30.12" gives "84713012".
QString soDigitos(const QString &t)
{
    QString d;
    for (const QChar c : t)
        if (c.isDigit())
            d += c;
    return d;
}

// Spellings of the statistical units in the tributary unit of export
// invoices, by unit code (the SEFAZ table of export units and the ways
// issuers commonly write them).
const QHash<int, QStringList> &grafiasUnidade()
{
    // Built once on first use. The spellings are stored already normalized (upper case, no dots or
    // spaces) so they compare directly with grafiaNormalizada's output.
    static const QHash<int, QStringList> g = {
        {10, {"KG", "KGL", "KGS", "QUILO", "QUILOGRAMA", "KILO"}},
        {11, {"UN", "UND", "UNID", "UNIDADE", "U", "UNIDADES"}},
        {12, {"MIL", "MILHEIRO"}},
        {13, {"PAR", "PARES", "PR"}},
        {14, {"M", "MT", "MTS", "METRO", "METROS"}},
        {15, {"M2", "MT2"}},
        {16, {"M3", "MT3"}},
        {17, {"L", "LT", "LTS", "LITRO", "LITROS"}},
        {18, {"MWH", "MWHORA", "MKWH", "MKW/H", "1000KWH"}},
        {19, {"QUILAT", "QUILATE", "QUILT", "CT"}},
        {20, {"DZ", "DUZIA"}},
        {21, {"T", "TON", "TONEL", "TML", "TONELADA"}},
        {22, {"G", "GR", "GRAMA", "GRAMAS"}},
        {23, {"BUI"}},
        {24, {"KGB", "KGBR", "KGBRUTO"}},
    };
    return g;
}

QString grafiaNormalizada(const QString &u)
{
    // " kg. " becomes "KG" and "m t 2" becomes "MT2".
    QString t = u.trimmed().toUpper();
    t.remove(u'.');
    t.remove(u' ');
    return t;
}

// A value typed for a drawback row: the item's value when left empty,
// nothing when "0" (or not a number).
QVariant valorDrawback(const QString &resposta, double valorLe)
{
    // An empty answer gives `valorLe`. "0", text that cannot be read, and a text that reads as
    // zero all give a null value (an empty column). Any other number is returned as read.
    const QString t = resposta.trimmed();
    if (t.isEmpty())
        return valorLe;
    if (t == QLatin1String("0"))
        return {};
    const auto v = numeroDigitado(t);
    return v && *v != 0 ? QVariant(*v) : QVariant();
}

// The parts the NF-e commands share: registers and scratch tables of one
// command, the exchange rate and the steps that build an item.
class Planejador {
public:
    Planejador(const RetratoDueNFe &due, CadastrosNFe cadastros, AmbienteNFe &ambiente, PlanoNFe &plano)
        : m_due(due), m_cad(std::move(cadastros)), m_amb(ambiente), m_plano(plano),
          m_r(ambiente.prompts, plano.perguntas)
    {
        m_declarante = due.declarante;
        m_declaranteCnpj = due.declaranteCnpj;
        m_importador = due.importador;
        // The rate stays 1 unless the DU-E holds a positive one, so values divided by it are
        // unchanged.
        if (due.taxa && *due.taxa > 0)
            m_taxa = *due.taxa;
        for (const ItemExistente &i : due.itens) {
            if (!i.chaveNFe.isEmpty())
                m_chavesNaDue.insert(i.chaveNFe);
            // Issuer documents are gathered only while the DU-E has no declarant CNPJ, and each
            // distinct one is kept once.
            if (due.declaranteCnpj.isEmpty() && !i.exportadorCnpj.isEmpty() && !m_declarantes.contains(i.exportadorCnpj))
                m_declarantes << i.exportadorCnpj;
        }
        // A known declarant CNPJ replaces the gathered list, so notaAceita compares issuers
        // against it alone.
        if (!due.declaranteCnpj.isEmpty())
            m_declarantes = {due.declaranteCnpj};
    }

    Registro &r() { return m_r; }
    const QString &declaranteCnpj() const { return m_declaranteCnpj; }

    // Each call advances the progress by one step, so callers call it once per planned item.
    // Without a progress object nothing is ever cancelled.
    bool cancelado()
    {
        if (m_amb.progresso) {
            m_amb.progresso->avancar();
            if (m_amb.progresso->cancelado()) {
                m_plano.cancelado = true;
                return true;
            }
        }
        return false;
    }

    // New items take the capa-item defaults; without a capa-item row the
    // user is asked once whether to fill it first.
    bool podeCriarItens()
    {
        // False only when the user answers Yes: the plan then asks to show the capa-item form,
        // carries the refusal text, and the command stops. Answering No lets items be made without
        // defaults.
        if (m_due.capaItem)
            return true;
        if (m_r.sim(QStringLiteral("Não existe uma capa padrão para os itens, deseja cadastrar agora?"))) {
            m_plano.mostrarCapaItens = true;
            m_plano.recusa = QStringLiteral("A importação foi interrompida para o cadastro da \"Capa - Itens\" (os "
                                            "dados padrão dos itens). Cadastre-a e importe novamente.");
            m_r.aviso(m_plano.recusa);
            return false;
        }
        return true;
    }

    // ------------------------------------------------------- what is taken

    // An invoice already in this DU-E, or one that does not look like an
    // export invoice, is named before anything is made: true to import it.
    // `itens` are its items' numbers and CFOPs; `chave` is remembered, so
    // the same invoice chosen twice is asked about too.
    bool notaAceita(const QString &chave, const QString &numero, const QString &tpNF, const QString &tpAmb,
                    const QString &emitente, const QVector<QPair<int, QString>> &itens)
    {
        const QString nota = QStringLiteral("A NF-e ") + numero + QStringLiteral(" (chave ") + chave + u')';
        // The key set holds both the DU-E's items and the invoices already accepted in this
        // command; answering No skips only this invoice.
        if (m_chavesNaDue.contains(chave)
            && !m_r.sim(nota + QStringLiteral(" já foi importada nesta DU-E. Importar novamente?"))) {
            return false;
        }
        QStringList motivos;
        if (tpNF == QLatin1String("0"))
            motivos << QStringLiteral("é uma nota de entrada (tpNF 0)");
        QStringList foraCfop;
        // A blank CFOP is not counted as a reason.
        for (const auto &[nItem, cfop] : itens)
            if (!cfop.trimmed().isEmpty() && !cfopExportacao(cfop))
                foraCfop << QStringLiteral("%1 (%2)").arg(nItem).arg(cfop);
        if (!foraCfop.isEmpty())
            motivos << QStringLiteral("itens com CFOP que não é de exportação nem de remessa para exportação: ")
                           + foraCfop.join(QStringLiteral(", "));
        if (tpAmb == QLatin1String("2"))
            motivos << QStringLiteral("foi emitida em ambiente de homologação (tpAmb 2), sem valor fiscal");
        // The issuer check runs only when both sides are known; the key import passes an empty
        // issuer, so it is skipped there.
        if (!emitente.isEmpty() && !m_declarantes.isEmpty() && !m_declarantes.contains(emitente))
            motivos << QStringLiteral("o emitente (") + emitente + QStringLiteral(") não é o declarante da DU-E (")
                           + m_declarantes.join(QStringLiteral(", ")) + u')';
        if (!motivos.isEmpty()
            && !m_r.sim(nota + QStringLiteral(" não parece ser uma nota de exportação:\r- ")
                        + motivos.join(QStringLiteral("\r- ")) + QStringLiteral("\rDeseja importá-la mesmo assim?"))) {
            return false;
        }
        // Only an accepted key is remembered; a skipped invoice chosen again is judged anew.
        m_chavesNaDue.insert(chave);
        return true;
    }

    // The tributary unit of an item against its NCM's statistical unit: a
    // warning for the summary when they differ.
    void conferirUnidadeTributavel(const QString &nota, const DetNFe &det)
    {
        // Nothing is checked when the NCM has no statistical unit in the table or uTrib is blank.
        // A mismatch only adds a line to the summary's warnings and asks nothing.
        const auto codigo = unidadeNcm(det.NCM);
        if (!codigo || det.uTrib.trimmed().isEmpty())
            return;
        QString sigla, descricao;
        for (const auto &u : std::as_const(m_cad.unidades))
            if (u.codigo == *codigo) {
                sigla = u.sigla;
                descricao = u.descricao;
                break;
            }
        if (unidadeTributavelConfere(*codigo, det.uTrib, sigla))
            return;
        m_plano.avisos << QStringLiteral("NF-e %1, item %2 (NCM %3): a unidade tributável \"%4\" não é a unidade "
                                         "estatística da NCM (%5); confira a quantidade estatística.")
                              .arg(nota)
                              .arg(det.nItem)
                              .arg(det.NCM, det.uTrib, descricao.isEmpty() ? QString::number(*codigo) : descricao);
    }

    // Only capa-item values that are valid, non-null and non-empty as text are copied. With
    // `comPadroes` false, as in the key import, the item starts with no columns.
    ItemNovoNFe novoItem(bool comPadroes) const
    {
        ItemNovoNFe item;
        if (comPadroes && m_due.capaItem)
            for (const auto &[coluna, valor] : *m_due.capaItem)
                if (valor.isValid() && !valor.isNull() && !valor.toString().isEmpty())
                    definirColuna(item.colunas, coluna, valor);
        return item;
    }

    // ------------------------------------------------------- parties

    void verificarExportador(const ParteNFe &emitente)
    {
        // Once the user answers No to a change or to registering, the flag stops every later
        // exporter check in this command.
        if (!m_verExportador)
            return;
        const QString doc = emitente.documento();
        // An issuer equal to the current declarant document needs no question.
        if (m_declaranteCnpj == doc)
            return;
        const ExportadorCadastrado *achado = nullptr;
        // A registered exporter is looked up by CNPJ first, then by CPF.
        for (const auto &e : std::as_const(m_cad.exportadores))
            if (!doc.isEmpty() && e.cnpj == doc) {
                achado = &e;
                break;
            }
        if (!achado)
            for (const auto &e : std::as_const(m_cad.exportadores))
                if (!doc.isEmpty() && e.cpf == doc) {
                    achado = &e;
                    break;
                }
        if (achado) {
            if (m_declarante && *m_declarante == achado->codigo)
                return;
            if (m_r.sim(QStringLiteral("Cadastro do exportador (") + achado->nomeResumido
                        + QStringLiteral(") encontrado é diferente do informado.") + u'\r'
                        + QStringLiteral("Deseja alterar o exportador na capa?!"))) {
                m_declarante = achado->codigo;
                // Only one of the two documents is filled, so joining them gives whichever is set.
                m_declaranteCnpj = achado->cnpj + achado->cpf;
                definirColuna(m_plano.capa, QStringLiteral("DECLARANTE"), achado->codigo);
            } else {
                m_verExportador = false;
            }
            return;
        }
        if (!m_r.sim(QStringLiteral("Exportador não cadastrado!: ") + doc + u'\r' + QStringLiteral("Deseja cadastrar?"))) {
            m_verExportador = false;
            return;
        }
        const EnderecoNFe &e = emitente.endereco;
        // New codes count down from -1 by the plan's exporter count (first -1, second -2), so they
        // differ from one another within the command.
        const int codigo = -int(m_plano.exportadores.size()) - 1;
        ColunasNFe l;
        definirColuna(l, QStringLiteral("CODIGO_EXPORTADOR"), codigo);
        definirColuna(l, QStringLiteral("NOME"), emitente.xNome);
        const QString resumido = emitente.xFant.isEmpty() ? emitente.xNome : emitente.xFant;
        definirColuna(l, QStringLiteral("NOME_RESUMIDO"), resumido);
        // A document of up to 11 characters is taken as a CPF, a longer one as a CNPJ.
        const bool fisica = doc.size() < 12;
        definirColuna(l, fisica ? QStringLiteral("CPF") : QStringLiteral("CNPJ"), doc);
        definirColuna(l, QStringLiteral("TIPO_PESSOA"), fisica ? QStringLiteral("F") : QStringLiteral("J"));
        // The address joins street, number and complement as "street, number - complement", even
        // when the complement is empty.
        definirColuna(l, QStringLiteral("ENDERECO"), e.xLgr + QStringLiteral(", ") + e.nro + QStringLiteral(" - ") + e.xCpl);
        definirColuna(l, QStringLiteral("BAIRRO"), e.xBairro);
        definirColuna(l, QStringLiteral("CEP"), e.CEP);
        definirColuna(l, QStringLiteral("CIDADE"), e.xMun);
        definirColuna(l, QStringLiteral("UF"), e.UF);
        definirColuna(l, QStringLiteral("ESTADO"), e.UF);
        // DDD1 and TELEFONE1 are whole-number columns: a part that is not a
        // number or does not fit one is left empty rather than refused.
        bool ok = false;
        // For "1133334444", DDD1 is 11 and TELEFONE1 is 33334444. For a phone longer than ten
        // digits the remainder does not fit an int, so TELEFONE1 stays unset.
        const int ddd = e.fone.left(2).toInt(&ok);
        if (ok && e.fone.size() >= 2)
            definirColuna(l, QStringLiteral("DDD1"), ddd);
        const int telefone = e.fone.mid(2).toInt(&ok);
        if (ok)
            definirColuna(l, QStringLiteral("TELEFONE1"), telefone);
        // The issuer's country columns are always set to "105".
        definirColuna(l, QStringLiteral("NOME_PAIS"), QStringLiteral("105"));
        definirColuna(l, QStringLiteral("COD_PAIS"), QStringLiteral("105"));
        m_plano.exportadores.push_back(l);
        ExportadorCadastrado novo;
        novo.codigo = codigo;
        (fisica ? novo.cpf : novo.cnpj) = doc;
        novo.nomeResumido = resumido;
        m_cad.exportadores.push_back(novo);
        m_declarante = codigo;
        m_declaranteCnpj = novo.cnpj + novo.cpf;
        definirColuna(m_plano.capa, QStringLiteral("DECLARANTE"), codigo);
    }

    // Importers are matched by name, not by document. A No stops every later importer check in
    // this command.
    void verificarImportador(const ParteNFe &destinatario)
    {
        if (!m_verImportador)
            return;
        QString nomeAtual;
        // When several registers share the code, the name of the last one found is compared.
        if (m_importador)
            for (const auto &i : std::as_const(m_cad.importadores))
                if (i.codigo == *m_importador)
                    nomeAtual = i.nome;
        if (m_importador && nomeAtual == destinatario.xNome)
            return;
        // The first register whose NOME equals the recipient's name is offered.
        for (const auto &i : std::as_const(m_cad.importadores))
            if (i.nome == destinatario.xNome) {
                if (m_r.sim(QStringLiteral("Cadastro do importador (") + i.nomeResumido + QStringLiteral(") encontrado.")
                            + u'\r' + QStringLiteral("Deseja alterar o importador na capa?!"))) {
                    m_importador = i.codigo;
                    definirColuna(m_plano.capa, QStringLiteral("IMPORTADOR"), i.codigo);
                } else {
                    m_verImportador = false;
                }
                return;
            }
        if (!m_r.sim(QStringLiteral("Importador não cadastrado!: ") + destinatario.xNome + u'\r'
                     + QStringLiteral("Deseja cadastrar?"))) {
            m_verImportador = false;
            return;
        }
        const EnderecoNFe &e = destinatario.endereco;
        const int codigo = -int(m_plano.importadores.size()) - 1;
        ColunasNFe l;
        definirColuna(l, QStringLiteral("CODIGO_IMPORTADOR"), codigo);
        definirColuna(l, QStringLiteral("NOME"), destinatario.xNome);
        definirColuna(l, QStringLiteral("NOME_RESUMIDO"), destinatario.xNome);
        // A new importer is registered as foreign ("E"), with the recipient's document in
        // EXTERIOR.
        definirColuna(l, QStringLiteral("TIPO_PESSOA"), QStringLiteral("E"));
        definirColuna(l, QStringLiteral("EXTERIOR"), destinatario.documento());
        definirColuna(l, QStringLiteral("ENDERECO"), e.xLgr + u' ' + e.nro + u' ' + e.xCpl);
        definirColuna(l, QStringLiteral("BAIRRO"), e.xBairro);
        definirColuna(l, QStringLiteral("CIDADE"), e.xMun);
        definirColuna(l, QStringLiteral("UF"), e.UF);
        definirColuna(l, QStringLiteral("ESTADO"), e.UF);
        // The Siscomex country code inside the BACEN code: the first three
        // of its four digits, so 639 and 0639 both give 063.
        if (!e.cPais.isEmpty()) {
            const QString pais = e.cPais.rightJustified(4, u'0').left(3);
            definirColuna(l, QStringLiteral("NOME_PAIS"), pais);
            definirColuna(l, QStringLiteral("COD_PAIS"), pais);
        }
        m_plano.importadores.push_back(l);
        // Added to the copy and made current, so a later invoice to the same recipient matches at
        // the name comparison and asks nothing.
        m_cad.importadores.push_back({codigo, destinatario.xNome, destinatario.xNome});
        m_importador = codigo;
        definirColuna(m_plano.capa, QStringLiteral("IMPORTADOR"), codigo);
    }

    // ------------------------------------------------------- exchange rate

    // The rate questions; `total` 0 offers no automatic proposal. False
    // when the user cancelled the rate box: the command stops and nothing
    // is written.
    bool perguntarTaxa(const QString &titulo, double total)
    {
        // The proposal starts from the current rate, so with no automatic choice the box shows the
        // DU-E's rate (or 1).
        std::optional<double> proposta = m_taxa;
        // The first question is asked even when `total` is 0, because it is evaluated before the
        // check; the answer is then ignored.
        if (m_r.sim(QStringLiteral("Deseja que o sistema calcule a taxa automaticamente?")) && total > 0) {
            const QString totalizou = QStringLiteral("O sistema totalizou R$ ") + io::formatarNumero(total, 2, true)
                                      + QStringLiteral("\r\n");
            // A DU-E total of 0 is no base: nothing is proposed.
            auto base = [&](double t) { return t > 0 ? std::optional(total / t) : std::nullopt; };
            // With a total of R$ 52,000.00 and a FOB (VALOR_LE) total of 10,000.00, the proposal
            // is 5.2. Answering No to both bases keeps the previous proposal.
            if (m_r.sim(totalizou + QStringLiteral("Deseja calcular a taxa com base no FOB?")))
                proposta = base(m_due.totalLe);
            else if (m_r.sim(totalizou + QStringLiteral("Deseja calcular a taxa com base no CIF?")))
                proposta = base(m_due.totalCv);
        }
        QString texto = proposta ? io::comoTexto(*proposta, io::Separador::Virgula) : QString();
        for (;;) {
            const auto resposta = m_r.numero(titulo, QStringLiteral("Informe a taxa:"), texto);
            if (!resposta) {
                m_plano.cancelado = true;
                return false;
            }
            // A rate of 0 or below would divide by zero or turn values over.
            if (resposta->valor && *resposta->valor > 0) {
                m_taxa = *resposta->valor;
                return true;
            }
            // Answering No keeps the rate held before and still returns true, so the command goes
            // on with it.
            if (!m_r.sim(QStringLiteral("Taxa não invalida! Deseja informar novamente?")))
                return true;
            // On retry the box shows what the user typed, not the proposal.
            texto = resposta->texto;
        }
    }

    double taxa() const { return m_taxa; }
    // Only this stores the rate in the capa's TAXA column; rates asked per invoice are used but
    // never stored.
    void guardarTaxa() { definirColuna(m_plano.capa, QStringLiteral("TAXA"), m_taxa); }
    // In reais no rate is asked, and values are divided by the rate held (normally 1).
    bool emReais() const { return m_due.moeda && *m_due.moeda == kMoedaReal; }

    // ------------------------------------------------------- item steps

    void ncm(ItemNovoNFe &item, const QString &ncm)
    {
        // NFE_NCM is always written; the code and unit columns only when the NCM is in the table.
        definirColuna(item.colunas, QStringLiteral("NFE_NCM"), ncm);
        const auto it = m_cad.ncms.constFind(ncm);
        if (it != m_cad.ncms.cend()) {
            definirColuna(item.colunas, QStringLiteral("NFE_NCM_CODIGO"), it->codigo);
            if (it->unidadeMedida)
                definirColuna(item.colunas, QStringLiteral("NCM_UNIDADE_MEDIDA"), *it->unidadeMedida);
        }
    }

    // Empty when the NCM is not in the table or has no unit.
    std::optional<int> unidadeNcm(const QString &ncm) const
    {
        const auto it = m_cad.ncms.constFind(ncm);
        return it != m_cad.ncms.cend() ? it->unidadeMedida : std::nullopt;
    }

    // Every attribute row of the NCM, in table order.
    QVector<AtributoNcm> atributosDe(const QString &ncm) const
    {
        QVector<AtributoNcm> linhas;
        for (const auto &a : m_cad.atributos)
            if (a.ncm == ncm)
                linhas.push_back(a);
        return linhas;
    }

    // The attribute row of the NCM: the only one, the one chosen earlier in
    // this command, or the user's choice (remembered for the NCM).
    std::optional<AtributoNcm> escolherAtributo(const QString &ncm)
    {
        // A choice is remembered in the scratch table; a cancelled choice is not, so the next item
        // with that NCM asks again.
        const QVector<AtributoNcm> linhas = atributosDe(ncm);
        if (linhas.isEmpty())
            return std::nullopt;
        if (linhas.size() == 1)
            return linhas.first();
        // Answers remembered earlier in this command win over asking.
        for (const NFeTemp &t : std::as_const(m_classificacao))
            if (t.ncm == ncm && t.atributoCodigo)
                for (const auto &a : linhas)
                    if (a.codigo == *t.atributoCodigo)
                        return a;
        if (!m_amb.escolherAtributo)
            return std::nullopt;
        m_plano.perguntas << QStringLiteral("Pesquisa|TB_NCM_ATRIBUTO where NCM=") + u'\'' + ncm + u'\'';
        const auto codigo = m_amb.escolherAtributo(ncm, linhas);
        // A code that matches none of the rows is treated like a cancel.
        if (!codigo)
            return std::nullopt;
        for (const auto &a : linhas)
            if (a.codigo == *codigo) {
                NFeTemp t;
                t.ncm = ncm;
                t.atributo = a.atributo;
                t.atributoCodigo = a.codigo;
                m_classificacao.push_back(t);
                return a;
            }
        return std::nullopt;
    }

    // Nothing is added when no attribute row is found or chosen.
    void atributo(ItemNovoNFe &item, const QString &ncm)
    {
        const auto a = escolherAtributo(ncm);
        if (!a)
            return;
        ColunasNFe l;
        definirColuna(l, QStringLiteral("APRESENTACAO"), a->apresentacao);
        definirColuna(l, QStringLiteral("DESCRICAO"), a->descricao);
        definirColuna(l, QStringLiteral("COD_ATRIBUTO"), a->codigo);
        definirColuna(l, QStringLiteral("COD_ATT"), a->codAtt);
        definirColuna(l, QStringLiteral("OBRIGATORIO"), a->obrigatorio);
        if (a->qtdeMaxima)
            definirColuna(l, QStringLiteral("QTDE_MAXIMA"), *a->qtdeMaxima);
        // When the table gives no value, the user is asked; a cancel leaves ATRIBUTO empty.
        const QString valor = a->atributo.isEmpty() ? m_r.texto(QStringLiteral("Atributo"), a->descricao) : a->atributo;
        definirColuna(l, QStringLiteral("ATRIBUTO"), valor);
        item.atributos.push_back(l);
    }

    // ME_COMERCIALIZACAO from the unit's SIGLA; an unknown unit may be added.
    void unidade(ItemNovoNFe &item, const QString &sigla)
    {
        // "kg" is the unit "KG", as in the CSV import.
        for (const auto &u : std::as_const(m_cad.unidades))
            if (u.sigla.compare(sigla, Qt::CaseInsensitive) == 0) {
                definirColuna(item.colunas, QStringLiteral("ME_COMERCIALIZACAO"), u.codigo);
                return;
            }
        // An empty sigla asks nothing, and a refused one is not asked again in this command
        // (case-insensitive).
        if (sigla.isEmpty() || m_unidadesRecusadas.contains(sigla, Qt::CaseInsensitive))
            return;
        if (!m_r.sim(QStringLiteral("Unidade de medida (") + sigla
                         + QStringLiteral(") não cadastrada no sistema. Deseja cadastrar agora?"),
                     true)) {
            m_unidadesRecusadas << sigla;
            return;
        }
        // The sigla is proposed as the description; cancelling refuses the unit like a No.
        const auto descricao = m_r.entrada(QStringLiteral("Digite a descrição da Unidade"), QStringLiteral("Unidade"), sigla);
        if (!descricao) {
            m_unidadesRecusadas << sigla;
            return;
        }
        // New units count down from -1 and are added to the copy, so the next item with the same
        // sigla matches at the loop above.
        const int codigo = -int(m_plano.unidades.size()) - 1;
        ColunasNFe l;
        definirColuna(l, QStringLiteral("CODIGO"), codigo);
        definirColuna(l, QStringLiteral("SIGLA"), sigla);
        definirColuna(l, QStringLiteral("DESCRICAO"), *descricao);
        m_plano.unidades.push_back(l);
        m_cad.unidades.push_back({codigo, sigla, *descricao});
        definirColuna(item.colunas, QStringLiteral("ME_COMERCIALIZACAO"), codigo);
    }

    // SIGLA of the unit with the lowest code.
    QString primeiraUnidade() const
    {
        // Only positive codes count, so units added in this command never qualify; the result is
        // empty when there are none.
        const UnidadeCadastrada *menor = nullptr;
        for (const auto &u : m_cad.unidades)
            if (u.codigo > 0 && (!menor || u.codigo < menor->codigo))
                menor = &u;
        return menor ? menor->sigla : QString();
    }

    const QHash<QString, QString> &ufs() const { return m_cad.ufs; }

    // Drawback answers, one set per NCM (grouped) or one for the command.
    NFeDrawbackTemp *drawbackDoNcm(const QString &ncm)
    {
        // The pointer points into the scratch table and is valid only until the next push_back to
        // it.
        for (auto &d : m_drawbacks)
            if (d.ncm == ncm)
                return &d;
        return nullptr;
    }
    TabelaNFeDrawbackTemp &drawbacks() { return m_drawbacks; }

private:
    // A reference: the snapshot must outlive the Planejador.
    const RetratoDueNFe &m_due;
    // A copy of the registers, so additions made in the command stay inside it.
    CadastrosNFe m_cad;
    AmbienteNFe &m_amb;
    PlanoNFe &m_plano;
    Registro m_r;

    std::optional<int> m_declarante;
    QString m_declaranteCnpj;
    std::optional<int> m_importador;
    bool m_verExportador = true;
    bool m_verImportador = true;
    // 1 until a rate is read from the DU-E or typed.
    double m_taxa = 1;
    // Keys of the DU-E's items plus every key accepted in this command.
    QSet<QString> m_chavesNaDue;
    // Whom the DU-E declares for: its declarant's number, else the issuers
    // of the items it holds; empty for a new DU-E.
    QStringList m_declarantes;
    QStringList m_unidadesRecusadas;
    // The scratch tables, empty at the start of each command and dropped
    // with it.
    TabelaNFeTemp m_classificacao;
    TabelaNFeDrawbackTemp m_drawbacks;
};

// Once-per-import answers of the XML import.
struct Respostas {
    // An empty optional means the question has not been asked yet; each is asked once per command.
    std::optional<bool> outroLe, outroCv, descLe, descCv, frete, seguro;
    std::optional<bool> infAdicionais;
    std::optional<bool> drawback, drawbackAgrupado;
    std::optional<bool> nfRef;
    // The one set of drawback answers when not grouped.
    bool drawbackPerguntado = false;
    QString dbTipo, dbCnpj, dbComCob, dbSemCob, dbEnquadramento;
    // The value texts of the grouped answers, per NCM, kept beside the
    // scratch table: "" (the item's value) and "0" (none) differ.
    QHash<QString, QPair<QString, QString>> valoresPorNcm;
};

// Rows without a quantity count as 0, so two rows that have only a key sum to 0.
double somaNfRefs(const QVector<ColunasNFe> &linhas)
{
    double s = 0;
    for (const auto &l : linhas)
        s += colunaDe(l, QStringLiteral("QTDE_MED_ESTATISTICA")).toDouble();
    return s;
}

// NCM comes before attribute because the attribute is looked up by NCM. All foreign-currency
// values are the real values divided by the current rate.
void itemDoDet(Planejador &p, Respostas &resp, const NFe &nfe, const DetNFe &det, ItemNovoNFe &item)
{
    Registro &r = p.r();
    const double taxa = p.taxa();
    auto &c = item.colunas;
    definirColuna(c, QStringLiteral("CHAVE_NFE"), nfe.chave());
    definirColuna(c, QStringLiteral("ITEM"), det.nItem);
    definirColuna(c, QStringLiteral("PRODUTO"), det.cProd);
    definirColuna(c, QStringLiteral("NFE_DESCRICAO"), det.xProd);
    // The issuer, as the column's meaning says.
    definirColuna(c, QStringLiteral("NFE_EXPORTADOR_CNPJ"), nfe.emitente.documento());
    definirColuna(c, QStringLiteral("NFE_EXPORTADOR_NOME"), nfe.emitente.xNome);
    p.ncm(item, det.NCM);
    definirColuna(c, QStringLiteral("CFOP"), det.CFOP);
    p.atributo(item, det.NCM);
    p.unidade(item, det.uCom);
    p.conferirUnidadeTributavel(nfe.numero(), det);

    // The statistical quantity comes from the tributary quantity, the commercial one from qCom.
    const double qtdeMe = R5(det.qTrib);
    definirColuna(c, QStringLiteral("QUANTIDADE_ME"), qtdeMe);
    definirColuna(c, QStringLiteral("QUANTIDADE_MC"), R5(det.qCom));

    // For vUnCom 10, qCom 100 and rate 5, VALOR_REAL is 1000, while VALOR_LE and VALOR_CV are both
    // 200.
    const double bruto = det.vUnCom * det.qCom;
    double real = R2(bruto);
    double le = R2(bruto / taxa);
    double cv = le;
    // Either answer writes VALOR_ACRESCIMO and raises VALOR_REAL; each answer then decides on its
    // own whether LE or CV grows.
    if (det.vOutro > 0 && (resp.outroLe.value_or(false) || resp.outroCv.value_or(false))) {
        definirColuna(c, QStringLiteral("VALOR_ACRESCIMO"), R2(det.vOutro / taxa));
        real += R2(det.vOutro);
        if (resp.outroLe.value_or(false))
            le = R2(le + det.vOutro / taxa);
        if (resp.outroCv.value_or(false))
            cv = R2(cv + det.vOutro / taxa);
    }
    // Discounts work the same way but subtract; VALOR_DESCONTO is written as a positive amount.
    if (det.vDesc > 0 && (resp.descLe.value_or(false) || resp.descCv.value_or(false))) {
        definirColuna(c, QStringLiteral("VALOR_DESCONTO"), R2(det.vDesc / taxa));
        real -= R2(det.vDesc);
        if (resp.descLe.value_or(false))
            le = R2(le - det.vDesc / taxa);
        if (resp.descCv.value_or(false))
            cv = R2(cv - det.vDesc / taxa);
    }
    // Freight and insurance only ever enter CV. With rate 5 and vFrete 50, VALOR_FRETE is 10 and
    // CV goes from 200 to 210, while LE stays 200.
    if (det.vFrete > 0 && resp.frete.value_or(false)) {
        const double frete = R2(det.vFrete / taxa);
        definirColuna(c, QStringLiteral("VALOR_FRETE"), frete);
        real += R2(det.vFrete);
        cv = R2(cv + frete);
    }
    if (det.vSeg > 0 && resp.seguro.value_or(false)) {
        const double seguro = R2(det.vSeg / taxa);
        definirColuna(c, QStringLiteral("VALOR_SEGURO"), seguro);
        real += R2(det.vSeg);
        cv = R2(cv + seguro);
    }
    definirColuna(c, QStringLiteral("VALOR_REAL"), R2(real));
    definirColuna(c, QStringLiteral("VALOR_LE"), le);
    definirColuna(c, QStringLiteral("VALOR_CV"), cv);

    // For an NCM whose unit is code 10, the weight starts from the statistical quantity.
    double peso = 0;
    if (p.unidadeNcm(det.NCM) == 10)
        peso = qtdeMe;
    // A commercial unit equal to the lowest-code unit's sigla takes the tributary quantity as the
    // weight, overriding the rest.
    if (!det.uCom.isEmpty() && det.uCom.compare(p.primeiraUnidade(), Qt::CaseInsensitive) == 0) {
        peso = R5(det.qTrib);
    } else {
        if (!(peso > 0))
            peso = 0;
        // A one-line invoice with a net weight in its first volume uses that weight, even over the
        // NCM rule. So qTrib 500 with pesoL 480 gives 480.
        if (nfe.det.size() == 1 && !nfe.vol.isEmpty() && nfe.vol.first().pesoL)
            peso = R5(*nfe.vol.first().pesoL);
    }
    definirColuna(c, QStringLiteral("PESO_LIQUIDO"), peso);

    definirColuna(c, QStringLiteral("NFE_INFOADPRODUTO"), det.infAdProd);
    // Asked at the first item of the command; the answer applies to every later item.
    if (!resp.infAdicionais)
        resp.infAdicionais = r.sim(QStringLiteral("Deseja importar as \"Informações Adicionais\" para a \"Descrição "
                                                  "Complementar\" ?"));
    if (*resp.infAdicionais)
        definirColuna(c, QStringLiteral("DESCRICAO_COMPLEMENTAR"), det.infAdProd);

    // Entries with an nDraw give drawback rows, entries with a chNFe give referenced-NF rows; one
    // entry can give both.
    for (const DetExportNFe &x : det.detExport) {
        if (!x.nDraw.isEmpty()) {
            if (!resp.drawback) {
                resp.drawback = r.sim(QStringLiteral("Deseja cadastrar o Drawback nos itens?"));
                if (*resp.drawback)
                    resp.drawbackAgrupado = r.sim(QStringLiteral("Deseja agrupar por NCM o Drawback?"));
            }
            if (*resp.drawback) {
                const QString titulo = QStringLiteral("Drawback");
                ColunasNFe l;
                QString tipo, cnpj, comCob, semCob, enquadramento, ato = x.nDraw, itemAto = QStringLiteral("001");
                // Grouped answers are asked once per NCM and kept in the scratch table; later
                // items of the same NCM reuse them without asking.
                if (resp.drawbackAgrupado.value_or(false)) {
                    NFeDrawbackTemp *d = p.drawbackDoNcm(det.NCM);
                    if (!d) {
                        NFeDrawbackTemp n;
                        n.ncm = det.NCM;
                        n.tipo = r.texto(titulo, QStringLiteral("Tipo do Ato: "), QStringLiteral("AC"));
                        n.cnpj = r.texto(titulo, QStringLiteral("CNPJ: "));
                        n.atoConcessorio = r.texto(titulo, QStringLiteral("Ato concessorio: "), x.nDraw);
                        n.itemAtoConcessorio = r.texto(titulo, QStringLiteral("Item do Ato: "), QStringLiteral("001"));
                        const QString com = r.textoNumero(titulo, QStringLiteral("Valor c/ cobertura: "));
                        // The "without coverage" value is asked only when "with coverage" has
                        // text. Leaving "with" empty therefore writes the item's LE as the covered
                        // value and no uncovered value.
                        const QString sem = com.trimmed().isEmpty()
                                                ? QStringLiteral("0")
                                                : r.textoNumero(titulo, QStringLiteral("Valor s/ cobertura: "));
                        n.enquadramento = r.texto(titulo, QStringLiteral("Enquadramento: "), QStringLiteral("81101"));
                        p.drawbacks().push_back(n);
                        d = &p.drawbacks().back();
                        resp.valoresPorNcm[det.NCM] = {com, sem};
                    }
                    tipo = d->tipo;
                    cnpj = d->cnpj;
                    ato = d->atoConcessorio;
                    itemAto = d->itemAtoConcessorio;
                    comCob = resp.valoresPorNcm.value(det.NCM).first;
                    semCob = resp.valoresPorNcm.value(det.NCM).second;
                    enquadramento = d->enquadramento;
                } else {
                    // Ungrouped answers are asked once, at the first drawback, and apply to all
                    // items; here the act number is each entry's own nDraw and its item is "001".
                    if (!resp.drawbackPerguntado) {
                        resp.drawbackPerguntado = true;
                        resp.dbTipo = r.texto(titulo, QStringLiteral("Tipo do Ato: "), QStringLiteral("AC"));
                        resp.dbCnpj = r.texto(titulo, QStringLiteral("CNPJ: "));
                        resp.dbComCob = r.textoNumero(titulo, QStringLiteral("Valor c/ cobertura: "));
                        // Here "0" is proposed, so keeping it writes no uncovered value.
                        resp.dbSemCob = r.textoNumero(titulo, QStringLiteral("Valor s/ cobertura: "), QStringLiteral("0"));
                        resp.dbEnquadramento = r.texto(titulo, QStringLiteral("Enquadramento: "), QStringLiteral("81101"));
                    }
                    tipo = resp.dbTipo;
                    cnpj = resp.dbCnpj;
                    comCob = resp.dbComCob;
                    semCob = resp.dbSemCob;
                    enquadramento = resp.dbEnquadramento;
                }
                definirColuna(l, QStringLiteral("TIPO"), tipo);
                // A blank CNPJ takes the declarant's document as held now, which
                // verificarExportador may already have changed for this invoice.
                definirColuna(l, QStringLiteral("CNPJ"), cnpj.trimmed().isEmpty() ? p.declaranteCnpj() : cnpj);
                // The NCM is written with 8 digits when ncmOitoDigitos can, otherwise as the
                // invoice gives it.
                definirColuna(l, QStringLiteral("NCM"), ncmOitoDigitos(det.NCM).value_or(det.NCM));
                definirColuna(l, QStringLiteral("ATO_CONCESSORIO"), ato);
                definirColuna(l, QStringLiteral("ITEM_ATO_CONCESSORIO"), itemAto);
                // An empty answer gives the item's LE; with LE 200, "" writes 200 and "0" writes
                // nothing.
                definirColuna(l, QStringLiteral("VALOR_RE_COM_COBERTURA"), valorDrawback(comCob, le));
                definirColuna(l, QStringLiteral("VALOR_RE_SEM_COBERTURA"), valorDrawback(semCob, le));
                definirColuna(l, QStringLiteral("QUANTIDADE"), qtdeMe);
                item.drawbacks.push_back(l);
                // Each drawback row overwrites ENQUADRAMENTO_1, so the last non-blank answer wins.
                if (!enquadramento.trimmed().isEmpty())
                    definirColuna(c, QStringLiteral("ENQUADRAMENTO_1"), enquadramento.trimmed());
            }
        }
        if (!x.chNFe.isEmpty()) {
            if (!resp.nfRef)
                resp.nfRef = r.sim(QStringLiteral("Deseja cadastrar a chave da NF Referenciada nos itens?"));
            if (*resp.nfRef) {
                ColunasNFe l;
                definirColuna(l, QStringLiteral("CHAVE"), x.chNFe);
                // Item 1 and the quantity are filled only when the line has a single export entry;
                // otherwise the row holds just the key.
                if (det.detExport.size() == 1) {
                    definirColuna(l, QStringLiteral("ITEM"), 1);
                    definirColuna(l, QStringLiteral("QTDE_MED_ESTATISTICA"), qtdeMe);
                }
                item.nfRefs.push_back(l);
            }
        }
    }
    // With several referenced rows no quantities were set, so the total written is 0.
    if (!item.nfRefs.isEmpty())
        definirColuna(c, QStringLiteral("NFREF_TOTAL_QTDE"), somaNfRefs(item.nfRefs));
}

} // namespace

// Invoices are filtered first, then the capa-item check, then the value questions, the rate total,
// and item building per invoice. Every return gives the plan filled so far.
PlanoNFe planejarXmlNFe(const QVector<NFe> &todas, const RetratoDueNFe &due, CadastrosNFe cadastros,
                        AmbienteNFe &ambiente)
{
    PlanoNFe plano;
    Planejador p(due, std::move(cadastros), ambiente, plano);
    Registro &r = p.r();
    // Each file is looked at before anything is asked or made.
    QVector<NFe> nfes;
    for (const NFe &n : todas) {
        QVector<QPair<int, QString>> itens;
        for (const DetNFe &d : n.det)
            itens.push_back({d.nItem, d.CFOP});
        if (p.notaAceita(n.chave(), n.numero(), n.tpNF, n.tpAmb, n.emitente.documento(), itens))
            nfes.push_back(n);
    }
    // The capa-item question comes only when some invoice was accepted.
    if (nfes.isEmpty() || !p.podeCriarItens())
        return plano;

    // The value questions, each at the first invoice that has the value.
    Respostas resp;
    for (const NFe &n : nfes) {
        // Each pair is asked together, at the first invoice with that value; the pair is decided
        // by the LE answer alone.
        if (n.total.vOutro > 0 && !resp.outroLe) {
            resp.outroLe = r.sim(QStringLiteral("Deseja compor o Valor LE com o valor da \"Despesa Acessórias\"?"));
            resp.outroCv = r.sim(QStringLiteral("Deseja compor o Valor CV com o valor da \"Despesa Acessórias\"?"));
        }
        if (n.total.vDesc > 0 && !resp.descLe) {
            resp.descLe = r.sim(QStringLiteral("Deseja utilizar o \"Desconto\" no Valor LE por item?"));
            resp.descCv = r.sim(QStringLiteral("Deseja utilizar o \"Desconto\" no Valor CV por item?"));
        }
        if (n.total.vFrete > 0 && !resp.frete)
            resp.frete = r.sim(QStringLiteral("Deseja compor o Valor CV com o valor do \"Frete\" por item?"));
        if (n.total.vSeg > 0 && !resp.seguro)
            resp.seguro = r.sim(QStringLiteral("Deseja compor o Valor CV com o valor do \"Seguro\" por item?"));
    }
    // With vProd 1000, an accepted vFrete of 100 and a refused vDesc of 50, the total is 1100.
    double total = 0;
    for (const NFe &n : nfes) {
        total += n.total.vProd;
        if (resp.outroLe.value_or(false) || resp.outroCv.value_or(false))
            total += n.total.vOutro;
        // A discount accepted lowers the items' values, so it lowers the
        // total the rate is proposed from as well.
        if (resp.descLe.value_or(false) || resp.descCv.value_or(false))
            total -= n.total.vDesc;
        if (resp.frete.value_or(false))
            total += n.total.vFrete;
        if (resp.seguro.value_or(false))
            total += n.total.vSeg;
    }

    // Asked only at the first invoice, only when there are several and the currency is not reais.
    // Each per-invoice proposal still uses the total of all accepted invoices.
    bool taxaPorNota = false;
    for (qsizetype i = 0; i < nfes.size(); ++i) {
        const NFe &nfe = nfes[i];
        // The parties are checked before each invoice's items, so a capa change made here is what
        // later invoices are compared against.
        p.verificarExportador(nfe.emitente);
        p.verificarImportador(nfe.destinatario);
        if (!p.emReais()) {
            if (i == 0 && nfes.size() > 1)
                taxaPorNota = r.sim(QStringLiteral("Deseja que as perguntas sobre a taxa sejam feitas para cada NFe?"));
            if (taxaPorNota) {
                if (!p.perguntarTaxa(QStringLiteral("Importar XML/NFE: ") + nfe.numero(), total))
                    return plano;
            } else if (i == 0) {
                if (!p.perguntarTaxa(QStringLiteral("Importar XML/NFE"), total))
                    return plano;
                p.guardarTaxa();
            }
        }
        // Cancellation is checked after the item is added, so the item in progress is kept.
        for (const DetNFe &det : nfe.det) {
            ItemNovoNFe item = p.novoItem(true);
            itemDoDet(p, resp, nfe, det, item);
            plano.itens.push_back(std::move(item));
            if (p.cancelado())
                return plano;
        }
    }
    return plano;
}

namespace {

// JSON numbers are used as they are. Strings are read with a "." decimal first, then with
// io::lerNumero, so "1234.5" is read directly and "1.234,5" by the fallback. Any other type gives
// nothing.
std::optional<double> numeroJson(const QJsonValue &v)
{
    if (v.isDouble())
        return v.toDouble();
    if (v.isString()) {
        bool ok = false;
        const double d = v.toString().trimmed().toDouble(&ok); // the portal writes "." decimals
        if (ok)
            return d;
        return io::lerNumero(v.toString()).valor;
    }
    return std::nullopt;
}

// Numbers are written through io::xmlTexto; any other type gives an empty text.
QString textoJson(const QJsonValue &v)
{
    if (v.isString())
        return v.toString().trimmed();
    if (v.isDouble())
        return io::xmlTexto(v.toDouble());
    return {};
}

// The answer's item array: the answer itself when it is an array, else its
// first member holding an array of objects.
QJsonArray itensDaResposta(const QJsonDocument &doc)
{
    // In an object, members are tried in QJsonObject's key order, and the first non-empty array
    // whose first element is an object wins.
    if (doc.isArray())
        return doc.array();
    const QJsonObject o = doc.object();
    for (auto it = o.begin(); it != o.end(); ++it)
        if (it->isArray() && !it->toArray().isEmpty() && it->toArray().first().isObject())
            return it->toArray();
    return {};
}

// The NCM table's NCM for an answer, written with 8 digits.
QString ncmDe(const QString &t)
{
    // "8471.30.12" gives "84713012"; when ncmOitoDigitos gives nothing, the bare digits are kept.
    const QString d = soDigitos(t);
    return ncmOitoDigitos(d).value_or(d);
}

} // namespace

// Items start without capa defaults and no capa-item question is asked. Only the key, CFOPs, rate
// and per-item values are planned; no parties are checked.
PlanoNFe planejarChaveNFe(const QString &chave, const QByteArray &resposta, const RetratoDueNFe &due,
                          CadastrosNFe cadastros, AmbienteNFe &ambiente)
{
    PlanoNFe plano;
    Planejador p(due, std::move(cadastros), ambiente, plano);
    Registro &r = p.r();
    QJsonParseError erro{};
    const QJsonDocument doc = QJsonDocument::fromJson(resposta, &erro);
    // An answer that is not valid JSON is treated like one without items and refused.
    const QJsonArray itens = erro.error == QJsonParseError::NoError ? itensDaResposta(doc) : QJsonArray();
    if (itens.isEmpty()) {
        plano.recusa = QStringLiteral("A consulta da NF-e ") + chave + QStringLiteral(" não trouxe itens.");
        r.aviso(plano.recusa);
        return plano;
    }
    // The invoice number shown is key characters 26 to 34, the nine-digit nNF of the standard
    // 44-digit layout.
    QVector<QPair<int, QString>> cfops;
    for (const QJsonValue &v : itens) {
        const QJsonObject o = v.toObject();
        cfops.push_back({int(numeroJson(o.value(QStringLiteral("numeroItem"))).value_or(0)),
                         textoJson(o.value(QStringLiteral("cfop")))});
    }
    // The answer carries no issuer nor environment: only the key and the
    // CFOPs can be looked at.
    if (!p.notaAceita(chave, chave.mid(25, 9), {}, {}, {}, cfops))
        return plano;
    // With a total of 0 no base is offered, though the automatic-rate question is still asked.
    if (!p.emReais()) {
        if (!p.perguntarTaxa(QStringLiteral("Importar XML/NFE"), 0))
            return plano;
        p.guardarTaxa();
    }
    const double taxa = p.taxa();
    // Each question once, when its value first appears.
    std::optional<bool> freteLe, freteCv, seguroLe, seguroCv, descontoLe, outrosLe, outrosCv;
    // Each question is asked at the first item with that value; the answer then holds for the
    // later items.
    auto pergunta = [&](std::optional<bool> &resposta, const QString &texto) {
        if (!resposta)
            resposta = r.sim(texto);
        return *resposta;
    };
    for (const QJsonValue &v : itens) {
        const QJsonObject o = v.toObject();
        // No VALOR_FRETE, VALOR_SEGURO, VALOR_DESCONTO or VALOR_ACRESCIMO columns are written
        // here, and VALOR_REAL stays the gross value.
        ItemNovoNFe item = p.novoItem(false);
        auto &c = item.colunas;
        definirColuna(c, QStringLiteral("CHAVE_NFE"), chave);
        if (const auto n = numeroJson(o.value(QStringLiteral("numeroItem"))))
            definirColuna(c, QStringLiteral("ITEM"), int(*n));
        definirColuna(c, QStringLiteral("PRODUTO"), textoJson(o.value(QStringLiteral("codigoProduto"))));
        definirColuna(c, QStringLiteral("NFE_DESCRICAO"), textoJson(o.value(QStringLiteral("descricao"))));
        const QString ncm = ncmDe(textoJson(o.value(QStringLiteral("ncm"))));
        p.ncm(item, ncm);
        p.atributo(item, ncm);
        definirColuna(c, QStringLiteral("CFOP"), textoJson(o.value(QStringLiteral("cfop"))));
        p.unidade(item, textoJson(o.value(QStringLiteral("unidadeComercial"))));
        if (const auto q = numeroJson(o.value(QStringLiteral("qtComercial"))))
            definirColuna(c, QStringLiteral("QUANTIDADE_MC"), R5(*q));
        if (const auto q = numeroJson(o.value(QStringLiteral("qtTributacao"))))
            definirColuna(c, QStringLiteral("QUANTIDADE_ME"), R5(*q));
        const double bruto = numeroJson(o.value(QStringLiteral("valorTotalBruto"))).value_or(0);
        double le = R2(bruto / taxa), cv = le;
        definirColuna(c, QStringLiteral("VALOR_REAL"), R2(bruto));
        const double frete = numeroJson(o.value(QStringLiteral("valorFrete"))).value_or(0);
        const double seguro = numeroJson(o.value(QStringLiteral("valorSeguro"))).value_or(0);
        const double outros = numeroJson(o.value(QStringLiteral("valorOutros"))).value_or(0);
        const double desconto = numeroJson(o.value(QStringLiteral("valorDesconto"))).value_or(0);
        if (frete > 0) {
            if (pergunta(freteLe, QStringLiteral("Deseja compor o Valor LE com o valor do \"Frete\"?")))
                le = R2(le + frete / taxa);
            if (pergunta(freteCv, QStringLiteral("Deseja compor o Valor CV com o valor do \"Frete\"?")))
                cv = R2(cv + frete / taxa);
        }
        if (seguro > 0) {
            if (pergunta(seguroLe, QStringLiteral("Deseja compor o Valor LE com o valor do \"Seguro\"?")))
                le = R2(le + seguro / taxa);
            if (pergunta(seguroCv, QStringLiteral("Deseja compor o Valor CV com o valor do \"Seguro\"?")))
                cv = R2(cv + seguro / taxa);
        }
        // A discount can only lower LE; CV is never asked about it.
        if (desconto > 0 && pergunta(descontoLe, QStringLiteral("Deseja compor o Valor LE com o valor do \"Desconto\"?")))
            le = R2(le - desconto / taxa);
        if (outros > 0) {
            if (pergunta(outrosLe, QStringLiteral("Deseja compor o Valor LE com o valor da \"Despesa Acessórias\"?")))
                le = R2(le + outros / taxa);
            if (pergunta(outrosCv, QStringLiteral("Deseja compor o Valor CV com o valor da \"Despesa Acessórias\"?")))
                cv = R2(cv + outros / taxa);
        }
        definirColuna(c, QStringLiteral("VALOR_LE"), le);
        definirColuna(c, QStringLiteral("VALOR_CV"), cv);
        plano.itens.push_back(std::move(item));
        if (p.cancelado())
            return plano;
    }
    return plano;
}

// The answers are asked in order, and a cancel at any box returns an empty plan without a refusal
// text.
PlanoNFe planejarNFFormulario(const RetratoDueNFe &due, const CadastrosNFe &cadastros, AmbienteNFe &ambiente)
{
    PlanoNFe plano;
    Planejador p(due, cadastros, ambiente, plano);
    Registro &r = p.r();
    const auto uf = r.entrada({}, QStringLiteral("Informe a UF: "));
    if (!uf)
        return plano;
    const auto emissaoTexto =
        r.entrada({}, QStringLiteral("Informe a Emissão da NF: "), ambiente.relogio.today().toString(QStringLiteral("dd/MM/yyyy")));
    if (!emissaoTexto)
        return plano;
    // A two-digit year is read by Qt as 19yy, so 100 years are added: "05/03/24" becomes 5 March
    // 2024.
    QDate emissao = QDate::fromString(emissaoTexto->trimmed(), QStringLiteral("dd/MM/yyyy"));
    if (!emissao.isValid())
        emissao = QDate::fromString(emissaoTexto->trimmed(), QStringLiteral("dd/MM/yy")).addYears(100);
    if (!emissao.isValid()) {
        plano.recusa = QStringLiteral("Data de emissão inválida: ") + *emissaoTexto;
        r.aviso(plano.recusa);
        return plano;
    }
    const auto modelo = r.entrada({}, QStringLiteral("Informe o Modelo: "));
    if (!modelo)
        return plano;
    const auto serie = r.entrada({}, QStringLiteral("Informe a Serie: "));
    if (!serie)
        return plano;
    const auto numero = r.entrada({}, QStringLiteral("Informe o Número do DOC: "));
    if (!numero)
        return plano;
    const auto quantidadeDigitada = r.inteiro({}, QStringLiteral("Informe a Quantidade de Itens: "), QStringLiteral("1"));
    if (!quantidadeDigitada)
        return plano;
    // A box left empty counts as 0 and is refused like any count below 1.
    const int quantidade = quantidadeDigitada->value_or(0);
    if (quantidade <= 0) {
        plano.recusa = QStringLiteral("Quantidade de itens inválida: ") + QString::number(quantidade);
        r.aviso(plano.recusa);
        return plano;
    }
    // The key is the first two UF characters, yyMM, the declarant's document, two model
    // characters, and the series and number zero-padded to 3 and 9. Longer answers are cut, so
    // series "1" gives "001" and number "123" gives "000000123".
    const QString chave = uf->trimmed().left(2) + emissao.toString(QStringLiteral("yyMM")) + p.declaranteCnpj()
                          + modelo->trimmed().left(2) + serie->trimmed().left(3).rightJustified(3, u'0')
                          + numero->trimmed().left(9).rightJustified(9, u'0');
    const QString cfop = r.texto({}, QStringLiteral("Informe o CFOP: ")).trimmed();
    const QString ncm = ncmDe(r.texto({}, QStringLiteral("Informe a NCM: ")));
    // The capa-item question comes only after every field was typed.
    if (!p.podeCriarItens())
        return plano;
    // Every item gets the same key, CFOP and NCM; everything else comes from the capa defaults.
    for (int i = 0; i < quantidade; ++i) {
        ItemNovoNFe item = p.novoItem(true);
        definirColuna(item.colunas, QStringLiteral("CHAVE_NFE"), chave);
        if (!cfop.isEmpty())
            definirColuna(item.colunas, QStringLiteral("CFOP"), cfop);
        // An NCM missing from the registers is not written at all. The attribute goes on the
        // item's ATRIBUTO and ATRIBUTO_CODIGO columns, not into an attribute row.
        if (cadastros.ncms.contains(ncm)) {
            p.ncm(item, ncm);
            if (const auto a = p.escolherAtributo(ncm)) {
                definirColuna(item.colunas, QStringLiteral("ATRIBUTO"), a->atributo);
                definirColuna(item.colunas, QStringLiteral("ATRIBUTO_CODIGO"), a->codigo);
            }
        }
        plano.itens.push_back(std::move(item));
    }
    return plano;
}

// Only quantities of referenced rows already in the DU-E are changed; the registers are left empty
// and nothing is asked of them.
PlanoNFe planejarNFRefXml(const QVector<NFe> &nfes, const RetratoDueNFe &due, AmbienteNFe &ambiente)
{
    PlanoNFe plano;
    Planejador p(due, {}, ambiente, plano);
    Registro &r = p.r();
    for (const NFe &nfe : nfes) {
        const QString chave = nfe.chave();
        // An item takes part only when one of its referenced rows has this invoice's key; the
        // first such row is updated.
        for (const ItemExistente &item : due.itens) {
            const NfRefExistente *linha = nullptr;
            for (const auto &n : item.nfRefs)
                if (n.chave == chave) {
                    linha = &n;
                    break;
                }
            if (!linha)
                continue;
            for (qsizetype d = 0; d < nfe.det.size(); ++d) {
                const DetNFe &det = nfe.det[d];
                // In a multi-line invoice, lines are matched by product code against the item's
                // PRODUTO or its additional product field. A single line is compared by quantity
                // to five decimals instead.
                if (nfe.det.size() > 1) {
                    if (det.cProd != item.produto && det.cProd != item.infAdProduto)
                        continue;
                } else if (io::xml5(det.qTrib) != io::xml5(item.quantidadeMe)) {
                    const QString texto =
                        QStringLiteral("Quantidade tributável da NF Referenciada é diferente da NFe do Exportador!\r"
                                       "NF Referenciada: ")
                        + io::formatarNumero(det.qTrib, 5, false) + QStringLiteral(" - ") + det.uTrib + u'\r'
                        + QStringLiteral("NF Exportador: ") + io::formatarNumero(item.quantidadeMe, 5, false)
                        + QStringLiteral(" - ") + item.unidadeEstatistica;
                    // OK still records the line's quantity; only Cancel stops.
                    if (r.caixa(Icone::Erro, QStringLiteral("Vestra"), texto, BotaoOk | BotaoCancelar, BotaoOk)
                        == BotaoCancelar) {
                        // What was filled before stays; the rest is not read.
                        plano.cancelado = true;
                        return plano;
                    }
                }
                // The item number is the line's position counted from 1, and the quantity is its
                // tributary quantity.
                AlteracaoNfRef a;
                a.codDueItem = item.codDueItem;
                a.codNfRef = linha->codigo;
                a.item = int(d) + 1;
                a.quantidade = det.qTrib;
                plano.alteracoesNfRef.push_back(a);
            }
        }
        // Cancellation is checked once per invoice, after all its items.
        if (p.cancelado())
            return plano;
    }
    return plano;
}

// Adds one referenced row to the current item from typed parts; without a valid current item
// nothing is asked.
PlanoNFe planejarNFRefFormulario(const RetratoDueNFe &due, const CadastrosNFe &cadastros, AmbienteNFe &ambiente)
{
    PlanoNFe plano;
    // An out-of-range current item returns an empty plan without a message.
    if (due.itemAtual < 0 || due.itemAtual >= due.itens.size())
        return plano;
    Planejador p(due, cadastros, ambiente, plano);
    Registro &r = p.r();
    const QString titulo = QStringLiteral("NF Formulário");
    QStringList partes;
    const QList<QPair<QString, int>> perguntas = {
        {QStringLiteral("Informe o Código da UF: "), 2}, {QStringLiteral("Informe o Ano/Mês (YYMM) da emissão: "), 4},
        {QStringLiteral("Informe o CNPJ/CPF: "), 14},    {QStringLiteral("Informe o Modelo da Nota: "), 2},
        {QStringLiteral("Informe o Serie da Nota: "), 3}, {QStringLiteral("Informe o Número da Nota: "), 9},
    };
    // Answers are zero-padded on the left to each width but never cut, so a longer answer
    // lengthens the key.
    for (const auto &[rotulo, tamanho] : perguntas) {
        const auto resposta = r.entrada(titulo, rotulo);
        if (!resposta)
            return plano;
        partes << resposta->trimmed().rightJustified(tamanho, u'0');
    }
    // A UF typed as a register key (compared in upper case) is replaced by its non-empty mapped
    // value; otherwise it stays as typed.
    const auto uf = cadastros.ufs.constFind(partes[0].toUpper());
    if (uf != cadastros.ufs.cend() && !uf->isEmpty())
        partes[0] = *uf;
    const auto itemDigitado = r.inteiro(titulo, QStringLiteral("Item: "));
    if (!itemDigitado)
        return plano;
    const auto quantidade = r.numero(titulo, QStringLiteral("Quantidade"));
    if (!quantidade)
        return plano;
    const int limite = 99999999;
    // Any number from 0 up to 99,999,998; ambiente.sorteio, when set, replaces the global
    // generator.
    const int sorteado = ambiente.sorteio ? ambiente.sorteio(limite) : int(QRandomGenerator::global()->bounded(limite));
    NfRefNova nova;
    nova.codDueItem = due.itens[due.itemAtual].codDueItem;
    if (*itemDigitado)
        definirColuna(nova.colunas, QStringLiteral("ITEM"), **itemDigitado);
    if (quantidade->valor)
        definirColuna(nova.colunas, QStringLiteral("QTDE_MED_ESTATISTICA"), *quantidade->valor);
    // The key is "F", the six parts, "1" and the drawn number; ITEM and the quantity above are
    // written only when typed and readable.
    definirColuna(nova.colunas, QStringLiteral("CHAVE"),
                  u'F' + partes.join(QString()) + u'1' + QString::number(sorteado));
    plano.nfRefsNovas.push_back(nova);
    return plano;
}

// Only the digits are kept and exactly four are needed. "7.101" gives true as an export CFOP,
// "5501" is a listed shipment for export, and "5101" or "" give false.
bool cfopExportacao(const QString &cfop)
{
    const QString c = soDigitos(cfop);
    if (c.size() != 4)
        return false;
    if (c.startsWith(u'7'))
        return true;
    static const QStringList remessas = {"5501", "5502", "5504", "5505", "6501", "6502", "6504", "6505"};
    return remessas.contains(c);
}

// A blank tributary unit counts as matching. Then the unit's registered sigla is tried, then the
// spelling table for the code. So code 10 with "Kg." matches and "CX" does not.
bool unidadeTributavelConfere(int codigo, const QString &uTrib, const QString &sigla)
{
    const QString u = grafiaNormalizada(uTrib);
    if (u.isEmpty())
        return true;
    if (!sigla.trimmed().isEmpty() && u == grafiaNormalizada(sigla))
        return true;
    const auto it = grafiasUnidade().constFind(codigo);
    return it != grafiasUnidade().cend() && it->contains(u);
}

} // namespace vestra::due
