/*
 * Keeps the client table and the importer, exporter and manufacturer registers in step, using
 * helpers over CachedView. kRegistros describes each register, and defRegistro and visaoRegistro
 * look it up. Saving a client checks its CNPJ or CPF check digits and uniqueness, posts the row,
 * then copies it into each register whose TIPO_IMP, TIPO_EXP or TIPO_FAB flag is "S". The copy
 * edits the row already matching or linked instead of adding another. importarClientesCsv parses a
 * semicolon file with lerClientesCsv, then runs novoCliente and gravarCliente per line through a
 * Prompts wrapper that records each refusal's message.
 */
#include "registers/core/Partes.h"

#include "app/core/TDM.h"
#include "app/core/Texto.h"
#include "platform/db/CachedView.h"
#include "platform/io/Csv.h"
#include "platform/prompts/Prompts.h"

#include <QDate>
#include <QFile>

#include <stdexcept>

namespace vestra {

using db::CachedView;
using State = CachedView::State;

namespace {

const QString kCodigo = QStringLiteral("CODIGO");
const QString kClienteOrigem = QStringLiteral("CLIENTE_ORIGEM");
const QString kTipoPessoa = QStringLiteral("TIPO_PESSOA");
const QString kCnpj = QStringLiteral("CNPJ");
const QString kCpf = QStringLiteral("CPF");
const QString kExterior = QStringLiteral("EXTERIOR");
// This is the country code codigoPais writes when a client's COD_PAIS is blank.
const QString kBrasil = QStringLiteral("105");

// defRegistro returns the first entry whose registro matches, so each Registro value must appear
// once to be reachable.
const DefRegistro kRegistros[] = {
    {Registro::Importador, QStringLiteral("IMPORTADOR"), QStringLiteral("CODIGO_IMPORTADOR"),
     QStringLiteral("IMPORTADOR"), QStringLiteral("Cadastro de Importador"), {QStringLiteral("importador"), QStringLiteral("nome_resumido, cnpj, codigo_importador"), 2, QStringLiteral("codigo_importador")},
     QStringLiteral("Deseja excluir esse importador?"),
     QStringLiteral("CNPJ"), true, true, &TDM::cdsImportador},
    {Registro::Exportador, QStringLiteral("EXPORTADOR"), QStringLiteral("CODIGO_EXPORTADOR"),
     QStringLiteral("EXPORTADOR"), QStringLiteral("Cadastro de Exportador"), {QStringLiteral("exportador"), QStringLiteral("nome_resumido, cnpj, codigo_exportador"), 2, QStringLiteral("codigo_exportador")},
     QStringLiteral("Deseja excluir esse exportador?"),
     QStringLiteral("CNPJ / CPF / Exterior"), true, true, &TDM::cdsExportador},
    {Registro::Fabricante, QStringLiteral("FABRICANTE"), QStringLiteral("CODIGO_FABRICANTE"),
     QStringLiteral("FABRICANTE"), QStringLiteral("Cadastro de Fabricante"), {QStringLiteral("fabricante"), QStringLiteral("nome_resumido, cnpj, codigo_fabricante"), 2, QStringLiteral("codigo_fabricante")},
     QStringLiteral("Deseja excluir esse fabricante?"),
     QStringLiteral("CNPJ / CPF / Exterior"), false, false, &TDM::cdsFabricante},
};

// Keys as the database compares them: fixed-length texts come padded.
QString textoChave(const QVariant &v)
{
    // Only trailing blanks are removed; case is kept, so "ab" and "AB" differ.
    QString s = v.toString();
    while (s.endsWith(QLatin1Char(' ')))
        s.chop(1);
    return s;
}

// The visible row whose column holds exactly `valor`; -1 when none (and
// always for an empty value).
int acharLinha(const CachedView &v, const QString &campo, const QString &valor)
{
    if (valor.isEmpty())
        return -1;
    // This is a linear scan over every record of the view. The first row whose trimmed value
    // equals `valor` wins.
    const int f = v.fieldIndex(campo);
    for (int i = 0; i < v.recordCount(); ++i)
        if (textoChave(v.value(i, f)) == valor)
            return i;
    return -1;
}

bool editando(const CachedView &v)
{
    return v.state() == State::Editing || v.state() == State::Inserting;
}

// Posts a row that the caller filled. When the database refuses the write
// the row is edited again, for the user to correct or cancel; the refused
// change stays pending.
void gravarLinha(CachedView &v)
{
    // Any exception is rethrown. The row is put back into editing only when the failed post left
    // the view browsing, non-empty and with the change still pending.
    try {
        v.post();
    } catch (...) {
        if (v.state() == State::Browsing && v.recordCount() > 0 && v.hasPendingChanges())
            v.edit();
        throw;
    }
}

// Fills a register row being edited; a failure drops the edit.
template <class F>
void preencherEGravar(CachedView &v, F preencher)
{
    // A failure while filling cancels the edit or the appended row. A failure while posting goes
    // through gravarLinha, which keeps the edit instead.
    try {
        preencher();
    } catch (...) {
        v.cancel();
        throw;
    }
    gravarLinha(v);
}

void editarOuIncluir(CachedView &v, int linha)
{
    // An index of -1, meaning no match, appends a new row.
    if (linha >= 0) {
        v.setCurrentIndex(linha);
        v.edit();
    } else {
        v.append();
    }
}

QString codigoPais(const CachedView &clientes)
{
    const QString pais = clientes.text(QStringLiteral("COD_PAIS")).trimmed();
    return pais.isEmpty() ? kBrasil : pais;
}

void copiarPara(TDM &dm, Registro registro)
{
    const CachedView &c = *dm.cdsClientes;
    CachedView &v = visaoRegistro(dm, registro);
    // TIPO_PESSOA selects the column matched: "J" gives CNPJ, "F" gives CPF, and anything else
    // gives EXTERIOR.
    const QString campo = campoIdentificador(textoChave(c.value(kTipoPessoa)));
    const QString identificador = textoChave(c.value(campo));
    const QString codigo = c.text(kCodigo);

    int linha = acharLinha(v, campo, identificador);
    // Without an identifier (and, for importers, whenever nothing matched
    // and the client has no EXTERIOR) the row copied from this client before
    // is the one: saving a client twice adds no second row. It is found by
    // its link to the client, never by CODIGO, which a row entered in its
    // own window takes from its own key and may share with any client.
    const bool porCodigo = identificador.isEmpty()
                           || (registro == Registro::Importador && c.text(kExterior).isEmpty());
    if (linha < 0 && porCodigo)
        linha = acharLinha(v, kClienteOrigem, codigo);

    editarOuIncluir(v, linha);
    preencherEGravar(v, [&] {
        auto copiar = [&](const char *destino, const char *origem) {
            v.setValue(QString::fromLatin1(destino), c.value(QString::fromLatin1(origem)));
        };
        // The register row takes the client's CODIGO as its own, and CLIENTE_ORIGEM keeps it as
        // the link used for later lookups.
        copiar("CODIGO", "CODIGO");
        copiar("CLIENTE_ORIGEM", "CODIGO");
        copiar("NOME", "NOME");
        copiar("NOME_RESUMIDO", "NOME_RES");
        for (const char *mesma : {"TIPO_PESSOA", "CNPJ", "CPF", "EXTERIOR", "ENDERECO", "BAIRRO", "CEP", "CIDADE",
                                  "UF", "CONTATO", "EMAIL", "SITE"})
            copiar(mesma, mesma);
        // Fills DDD1 and TELEFONE1 from one phone text, as dividirTelefone splits it.
        const TelefoneRegistro telefone = dividirTelefone(c.text(QStringLiteral("TELEFONE")));
        v.setValue(QStringLiteral("DDD1"), telefone.ddd);
        v.setValue(QStringLiteral("TELEFONE1"), telefone.numero);
        const QString pais = codigoPais(c);
        v.setValue(QStringLiteral("COD_PAIS"), pais);
        // NOME_PAIS receives the country code as well, not a name.
        v.setValue(QStringLiteral("NOME_PAIS"), pais);
    });
}

void mensagemRecusa(Prompts &prompts, const QString &texto)
{
    prompts.mensagem(Icone::Erro, QStringLiteral("Atenção"), texto);
}

} // namespace

const DefRegistro &defRegistro(Registro registro)
{
    // An unknown value throws std::out_of_range rather than returning a default entry.
    for (const DefRegistro &d : kRegistros)
        if (d.registro == registro)
            return d;
    throw std::out_of_range("registro desconhecido");
}

db::CachedView &visaoRegistro(TDM &dm, Registro registro)
{
    // The entry's pointer-to-member selects which view of `dm` is returned.
    return *(dm.*(defRegistro(registro).visao));
}

QString campoIdentificador(const QString &tipoPessoa)
{
    // Comparison is exact and case-sensitive. An empty or lowercase type falls through to
    // EXTERIOR.
    if (tipoPessoa == QLatin1String("J"))
        return kCnpj;
    if (tipoPessoa == QLatin1String("F"))
        return kCpf;
    return kExterior;
}

TelefoneRegistro dividirTelefone(const QString &telefone)
{
    // Only digits are kept: "(11) 3456-7890" gives "1134567890", which splits into DDD 11 and
    // number 34567890.
    const QString digitos = SomenteNumeros(telefone);
    auto numero = [](const QString &d) -> QVariant {
        if (d.isEmpty())
            return {};
        bool ok = false;
        const int n = d.toInt(&ok);
        return ok ? QVariant(n) : QVariant(d); // too long: the view refuses it with its reason
    };
    // An empty part becomes null, so a blank phone clears both columns.
    return {numero(digitos.left(2)), numero(digitos.mid(2))};
}

void definirTipoPessoa(db::CachedView &visao, const QString &tipo)
{
    // A browsing view with rows is put into editing. An empty view stays browsing, and the return
    // below then leaves it unchanged.
    if (visao.state() == State::Browsing && visao.recordCount() > 0)
        visao.edit();
    if (!editando(visao))
        return;
    // Switching to "F" clears CNPJ; any other type clears CPF.
    visao.setValue(kTipoPessoa, tipo);
    // EXTERIOR is kept whatever the type.
    if (tipo == QLatin1String("F"))
        visao.setValue(kCnpj, QVariant());
    else
        visao.setValue(kCpf, QVariant());
}

// ------------------------------------------------------------------ clients

void novoCliente(TDM &dm)
{
    CachedView &c = *dm.cdsClientes;
    // Any pending edit or insert is discarded before the new row is appended.
    if (c.state() != State::Browsing)
        c.cancel();
    c.append();
    c.setValue(kTipoPessoa, QStringLiteral("J"));
    c.setValue(QStringLiteral("COBRANCA_O_MESMO"), QStringLiteral("1"));
    // All three register flags start as "N", so a new client is copied into no register until one
    // is set to "S".
    for (const char *tipo : {"TIPO_IMP", "TIPO_EXP", "TIPO_FAB"})
        c.setValue(QString::fromLatin1(tipo), QStringLiteral("N"));
}

// A CNPJ or CPF whose check digits do not match is saved only when the user
// says so; "Não" is preselected.
bool identificadorConfirmado(const CachedView &v, Prompts &prompts)
{
    // A view without TIPO_PESSOA is treated as legal persons, "J". A blank identifier, or a view
    // lacking that column, skips the check.
    const QString tipo = v.fieldIndex(kTipoPessoa) >= 0 ? textoChave(v.value(kTipoPessoa)) : QStringLiteral("J");
    QString pergunta;
    if (tipo == QLatin1String("J") && v.fieldIndex(kCnpj) >= 0 && !v.text(kCnpj).trimmed().isEmpty()
        && !ValidarCnpj(v.text(kCnpj)))
        pergunta = QStringLiteral("CNPJ com dígito verificador inválido. Deseja gravar assim mesmo?");
    else if (tipo == QLatin1String("F") && v.fieldIndex(kCpf) >= 0 && !v.text(kCpf).trimmed().isEmpty()
             && !ValidarCpf(v.text(kCpf)))
        pergunta = QStringLiteral("CPF com dígito verificador inválido. Deseja gravar assim mesmo?");
    if (pergunta.isEmpty())
        return true;
    return prompts.mensagem(Icone::Pergunta, QStringLiteral("Atenção"), pergunta, BotaoSim | BotaoNao, BotaoNao)
           == BotaoSim;
}

Gravacao gravarCliente(TDM &dm, Prompts &prompts)
{
    CachedView &c = *dm.cdsClientes;
    // A view that is not editing has nothing to save and reports success without posting.
    if (!editando(c))
        return Gravacao::Gravada;
    if (!identificadorConfirmado(c, prompts))
        return Gravacao::Recusada;
    const QString campo = campoIdentificador(textoChave(c.value(kTipoPessoa)));
    // A foreign client without EXTERIOR is checked only against itself.
    if (!c.text(campo).isEmpty()) {
        // The column name comes from campoIdentificador's three fixed names, so it can be placed
        // in the SQL text. The values are bound. The client's own CODIGO is excluded, so re-saving
        // it does not count as a repeat.
        const int outros = dm.conexao()
                               .queryValue(QStringLiteral("select count(*) from CLIENTES where %1 = ? and CODIGO <> ?")
                                               .arg(campo),
                                           {c.value(campo), c.value(kCodigo)})
                               .toInt();
        if (outros > 0) {
            // This text is what PromptsAnotados records as the reason for a refused import line.
            mensagemRecusa(prompts, QStringLiteral("O registro (") + c.text(QStringLiteral("NOME_RES"))
                                        + QStringLiteral(") não foi salvo!!! \n"
                                                         "CNPJ/CPF/Exterior já cadastrado. Verifique o cadastro!"));
            return Gravacao::Recusada;
        }
    }
    // The client is posted before the registers are touched. If the post throws, no register is
    // copied.
    gravarLinha(c);
    copiarClienteNosRegistros(dm);
    return Gravacao::Gravada;
}

void copiarClienteNosRegistros(TDM &dm)
{
    const CachedView &c = *dm.cdsClientes;
    // An empty client view copies nothing.
    if (c.recordCount() == 0)
        return;
    const struct {
        const char *flag;
        Registro registro;
    } ordem[] = {{"TIPO_IMP", Registro::Importador}, {"TIPO_EXP", Registro::Exportador},
                 {"TIPO_FAB", Registro::Fabricante}};
    // Importer, exporter and manufacturer are copied in that order. A flag counts only as an exact
    // "S" after trailing blanks, and an exception stops the later copies.
    for (const auto &o : ordem)
        if (textoChave(c.value(QString::fromLatin1(o.flag))) == QLatin1String("S"))
            copiarPara(dm, o.registro);
}

// ---------------------------------------------------------------- registers

void novoRegistro(TDM &dm, Registro registro)
{
    const DefRegistro &d = defRegistro(registro);
    CachedView &v = visaoRegistro(dm, registro);
    if (v.state() != State::Browsing)
        v.cancel();
    // Registers not numbered from their last row get a plain new row, with CODIGO left to the user
    // or the database.
    if (!d.codigoDaUltimaLinha) {
        v.append();
        return;
    }
    int ultimo = 0;
    // The next code follows the key of the view's last row: a last key of 41 gives 42. An empty
    // view, or a key that is not a number, starts from 0, so the code is 1.
    if (v.recordCount() > 0) {
        v.last();
        ultimo = v.value(d.chave).toInt();
    }
    v.append();
    v.setValue(kCodigo, ultimo + 1);
}

Gravacao gravarRegistro(TDM &dm, Registro registro, Prompts &prompts)
{
    const DefRegistro &d = defRegistro(registro);
    CachedView &v = visaoRegistro(dm, registro);
    if (!editando(v))
        return Gravacao::Gravada;
    if (!identificadorConfirmado(v, prompts))
        return Gravacao::Recusada;
    // Only the CNPJ is checked for repeats here, in the register's own table and excluding the
    // row's own key. Table and key names come from kRegistros.
    if (!v.text(kCnpj).isEmpty()) {
        const int outros = dm.conexao()
                               .queryValue(QStringLiteral("select count(*) from %1 where CNPJ = ? and %2 <> ?")
                                               .arg(d.tabela, d.chave),
                                           {v.value(kCnpj), v.value(d.chave)})
                               .toInt();
        if (outros > 0) {
            mensagemRecusa(prompts,
                           QStringLiteral("Registro não foi salvo!!! \nCNPJ já cadastrado. Verifique o cadastro!"));
            return Gravacao::Recusada;
        }
    }
    // Unlike gravarCliente, nothing is copied after the post.
    gravarLinha(v);
    return Gravacao::Gravada;
}

bool importarClienteNoRegistro(TDM &dm, Registro registro, const QString &codigoCliente)
{
    CachedView &c = *dm.cdsClientes;
    // Returns false, touching no register, when the code is blank or locate finds no client with
    // it.
    if (codigoCliente.trimmed().isEmpty() || !c.locate(kCodigo, codigoCliente.trimmed()))
        return false;
    CachedView &v = visaoRegistro(dm, registro);
    if (v.state() != State::Browsing)
        v.cancel();
    // Rows are matched by CNPJ only. A client without CNPJ never matches, so a new row is
    // appended.
    editarOuIncluir(v, acharLinha(v, kCnpj, textoChave(c.value(kCnpj))));
    preencherEGravar(v, [&] {
        v.setValue(kCodigo, c.value(kCodigo));
        v.setValue(kClienteOrigem, c.value(kCodigo));
        v.setValue(QStringLiteral("NOME"), c.value(QStringLiteral("NOME")));
        v.setValue(QStringLiteral("NOME_RESUMIDO"), c.value(QStringLiteral("NOME_RES")));
        // Fewer columns are copied than in copiarPara: no type, CPF, EXTERIOR, contact or phone.
        for (const char *mesma : {"CNPJ", "ENDERECO", "BAIRRO", "CEP", "CIDADE", "UF"})
            v.setValue(QString::fromLatin1(mesma), c.value(QString::fromLatin1(mesma)));
        // The registers keep the country's code in NOME_PAIS as well.
        const QString pais = codigoPais(c);
        v.setValue(QStringLiteral("COD_PAIS"), pais);
        v.setValue(QStringLiteral("NOME_PAIS"), pais);
    });
    return true;
}

// -------------------------------------------------------- clients CSV file

namespace {

// The columns of the file's fields, in order.
const char *const kColunasCsv[] = {
    "REFERENCIA", "NOME_RES", "TIPO_IMP", "TIPO_EXP", "TIPO_FAB", "NOME", "ENDERECO", "NUMERO",
    "COMPLEMENTO", "BAIRRO", "CEP", "CIDADE", "UF", "COD_PAIS", "NOME_PAIS", "CONTATO",
    "TELEFONE", "VENCTO_PROCURACAO", "TIPO_PESSOA", "CNPJ", "CPF", "EXTERIOR", "INSCRICAO_ESTADUAL",
    "INSCRICAO_MUNICIPAL_RG",
};
// There are 24 columns. Lines with fewer fields are refused, and fields beyond these are ignored.
constexpr int kCamposCsv = int(std::size(kColunasCsv));

} // namespace

QList<LinhaClienteCsv> lerClientesCsv(const QByteArray &conteudo, const QVector<db::FieldDef> &colunas)
{
    // Columns absent from `colunas` return 0, which disables the length check below.
    auto tamanhoDe = [&colunas](const QString &coluna) {
        for (const db::FieldDef &f : colunas)
            if (f.name == coluna)
                return f.size;
        return 0;
    };
    const QString texto = io::decodificarArquivo(conteudo, io::Codificacao::Windows1252);
    // The lines are split with ';' as the delimiter, the one used for the fields.
    const QStringList linhas = io::dividirLinhas(texto, QLatin1Char(';'));
    QList<LinhaClienteCsv> resultado;
    for (int i = 1; i < linhas.size(); ++i) { // line 0 is the heading
        if (linhas[i].trimmed().isEmpty())
            continue;
        LinhaClienteCsv l;
        // Line numbers are counted from 1, as an editor shows them.
        l.linha = i + 1;
        const QStringList campos = io::dividirCampos(linhas[i], QLatin1Char(';'));
        if (campos.size() < kCamposCsv) {
            l.erro = QStringLiteral("a linha tem %1 campos; são esperados %2.").arg(campos.size()).arg(kCamposCsv);
            resultado << l;
            continue;
        }
        // Columns are processed in file order, and processing stops at the first error.
        for (int k = 0; k < kCamposCsv && l.erro.isEmpty(); ++k) {
            const QString coluna = QString::fromLatin1(kColunasCsv[k]);
            QString valor = campos[k];
            if (coluna == QLatin1String("VENCTO_PROCURACAO")) {
                // A text that is no date leaves the column empty.
                const QDate data = QDate::fromString(valor.trimmed(), QStringLiteral("d/M/yyyy"));
                l.valores.append({coluna, data.isValid() ? QVariant(data) : QVariant()});
                continue;
            }
            // Only REFERENCIA loses its double quotes.
            if (coluna == QLatin1String("REFERENCIA"))
                valor.remove(QLatin1Char('"'));
            // Identifiers, postal code and phone are kept as digits only,
            // as the window's edits store them.
            if (coluna == kCnpj)
                valor = SomenteAlfanumericos(valor); // the alphanumeric CNPJ keeps its letters
            else if (coluna == kCpf || coluna == QLatin1String("CEP") || coluna == QLatin1String("TELEFONE"))
                valor = SomenteNumeros(valor);
            const int tamanho = tamanhoDe(coluna);
            // Lengths are checked after the cleanup above, so the punctuation of a formatted CNPJ
            // does not count.
            if (tamanho > 0 && valor.size() > tamanho) {
                l.erro = QStringLiteral("o valor do campo %1 (\"%2\") tem mais de %3 caracteres.")
                             .arg(coluna, valor)
                             .arg(tamanho);
                break;
            }
            // An empty text becomes null rather than an empty string.
            l.valores.append({coluna, valor.isEmpty() ? QVariant() : QVariant(valor)});
        }
        if (!l.erro.isEmpty())
            l.valores.clear();
        resultado << l;
    }
    return resultado;
}

namespace {

// Passes every prompt on and keeps the text of the last message box: the
// reason a save gave for refusing a line.
class PromptsAnotados : public Prompts {
public:
    explicit PromptsAnotados(Prompts &p) : m_p(p) {}
    // Public so that importarClientesCsv can clear it before each save and read it after a
    // refusal. It holds question texts too: declining the check-digit question leaves that
    // question here as the reason.
    QString ultima;
    Botao mensagem(Icone icone, const QString &titulo, const QString &texto, Botoes botoes, Botao padrao) override
    {
        ultima = texto;
        return m_p.mensagem(icone, titulo, texto, botoes, padrao);
    }
    std::optional<QString> entrada(const QString &t, const QString &r, const QString &v, bool s) override
    {
        return m_p.entrada(t, r, v, s);
    }
    QString abrirArquivo(const QString &t, const QString &p, const QString &f) override { return m_p.abrirArquivo(t, p, f); }
    QString salvarArquivo(const QString &t, const QString &c, const QString &f) override
    {
        return m_p.salvarArquivo(t, c, f);
    }
    QString escolherPasta(const QString &t, const QString &p) override { return m_p.escolherPasta(t, p); }
    std::unique_ptr<Progresso> progresso(const QString &t, int m, int f) override { return m_p.progresso(t, m, f); }

private:
    Prompts &m_p;
};

} // namespace

QString resumoImportacao(const ResultadoImportacaoClientes &r)
{
    QString t = QStringLiteral("Importação concluída: %1 importados, %2 recusados.").arg(r.gravadas).arg(r.recusadas);
    if (!r.linhasRecusadas.isEmpty())
        t += QStringLiteral("\n\nLinhas recusadas:\n") + r.linhasRecusadas.join(QLatin1Char('\n'));
    return t;
}

ResultadoImportacaoClientes importarClientesCsv(TDM &dm, Prompts &prompts, const QString &arquivo)
{
    PromptsAnotados anotados(prompts);
    QFile f(arquivo);
    // A failure to open throws before any client row is touched.
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error(
            QStringLiteral("Não foi possível abrir o arquivo %1: %2").arg(arquivo, f.errorString()).toStdString());
    CachedView &c = *dm.cdsClientes;
    // The whole file is parsed before any row changes. Field sizes come from the client view's own
    // fields.
    const QList<LinhaClienteCsv> linhas = lerClientesCsv(f.readAll(), c.fields());
    f.close();

    ResultadoImportacaoClientes r;
    // One step per parsed line. Blank lines are not counted, since lerClientesCsv drops them.
    auto progresso = prompts.progresso(QStringLiteral("Importando arquivo..."), int(linhas.size()));
    // Parse and fill errors are shown line by line through the wrapped prompts and collected for
    // the summary.
    auto recusar = [&](const LinhaClienteCsv &l, const QString &motivo) {
        ++r.recusadas;
        r.linhasRecusadas << QStringLiteral("Linha %1: %2").arg(l.linha).arg(motivo);
        prompts.mensagem(Icone::Aviso, QStringLiteral("Atenção"),
                         QStringLiteral("Linha %1 não importada: %2").arg(l.linha).arg(motivo));
    };
    for (const LinhaClienteCsv &l : linhas) {
        // A cancel stops before the next line. Clients saved earlier are not undone here.
        if (progresso->cancelado())
            break;
        if (!l.erro.isEmpty()) {
            recusar(l, l.erro);
            progresso->avancar();
            continue;
        }
        // novoCliente also cancels any edit left pending in the client view.
        novoCliente(dm);
        bool preenchida = true;
        try {
            for (const auto &[coluna, valor] : l.valores)
                c.setValue(coluna, valor);
        } catch (const std::exception &e) {
            c.cancel(); // no half-filled row
            recusar(l, QString::fromUtf8(e.what()));
            preenchida = false;
        }
        if (preenchida) {
            // Cleared so a message from an earlier line is never reported as this line's reason.
            anotados.ultima.clear();
            // gravarCliente receives the wrapper, so its refusal message is recorded and still
            // shown to the user.
            if (gravarCliente(dm, anotados) == Gravacao::Gravada) {
                ++r.gravadas;
            } else {
                // The refused row is discarded so the next line starts from browsing.
                c.cancel();
                ++r.recusadas;
                // simplified() collapses the message's line breaks, so each refusal stays on one
                // summary line.
                const QString motivo = anotados.ultima.simplified();
                r.linhasRecusadas << QStringLiteral("Linha %1: %2")
                                         .arg(l.linha)
                                         .arg(motivo.isEmpty() ? QStringLiteral("não gravada") : motivo);
            }
        }
        progresso->avancar();
    }
    progresso->fechar();
    // The summary uses a warning icon whenever any line was refused.
    prompts.mensagem(r.recusadas > 0 ? Icone::Aviso : Icone::Informacao, QStringLiteral("Importação de clientes"),
                     resumoImportacao(r));
    return r;
}

} // namespace vestra
