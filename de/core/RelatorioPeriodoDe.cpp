/*
 * Writes a CSV of the DEs registered between two dates, one line per DE row, with columns chosen
 * by a model text stored in R_CSV. Each item of the model names a source (process, DE, cover or
 * follow-up) by a letter and a column. linhasPeriodoDe reads each named source with one statement
 * over the whole range, ordered by process, and then walks the DE rows while forward-only cursors
 * pick up the matching rows of the other sources. gerarRelatorioPeriodoDe and
 * editarModeloPeriodoDe add the prompts and the file save around this, and gravarModeloCsv retries
 * when two workstations take the same new key.
 */
#include "de/core/RelatorioPeriodoDe.h"

#include "schema/Catalogo.h"

#include <QRegularExpression>

#include <algorithm>

namespace vestra::de {

namespace {

FonteCsv fonteDaLetra(QChar letra)
{
    // The letter match ignores case. Any other letter gives Nenhuma, which produces an empty field
    // in every line.
    switch (letra.toUpper().unicode()) {
    case 'P':
        return FonteCsv::Processo;
    case 'D':
        return FonteCsv::De;
    case 'R':
        return FonteCsv::Capa;
    case 'F':
        return FonteCsv::FollowUp;
    default:
        return FonteCsv::Nenhuma;
    }
}

// Where each source's rows come from: the table, its alias and the columns
// that order its rows within a process.
struct TabelaFonte {
    FonteCsv fonte;
    const char *tabela;
    const char *ordem;
};

// The order matters: linhasPeriodoDe reads these entries by index 0 to 3 as process, DE, cover and
// follow-up.
constexpr TabelaFonte kTabelas[] = {
    {FonteCsv::Processo, "PROCESSO", "t.COD_PROCESSO"},
    {FonteCsv::De, "PROCESSO_DDE", "t.COD_PROCESSO, t.COD_DDE"},
    {FonteCsv::Capa, "PROCESSO_CAPA", "t.COD_PROCESSO, t.COD_CAPA"},
    {FonteCsv::FollowUp, "PROCESSO_FOLLOWUP", "t.COD_PROCESSO, t.COD_FOLLOWUP"},
};

// The rows of one table for the whole range, with their process keys.
struct Lidas {
    QStringList colunas;
    QList<int> processos;
    QList<QVariantList> linhas;
};

// The catalogue's stored columns of `tabela` that the items of `fonte`
// name, each once: only these names reach the statement.
QStringList colunasNomeadas(const schema::TabelaDef &tabela, const QList<ItemCsv> &itens, FonteCsv fonte)
{
    QStringList colunas;
    for (const ItemCsv &item : itens) {
        if (item.fonte != fonte)
            continue;
        // Names are matched without regard to case, but the catalogue's spelling is what goes into
        // the SQL. An item naming an unknown or non-stored column adds nothing and later yields an
        // empty field.
        for (const db::FieldDef &f : tabela.colunas)
            if (f.isStored() && f.name.compare(item.coluna, Qt::CaseInsensitive) == 0
                && !colunas.contains(f.name))
                colunas << f.name;
    }
    return colunas;
}

const QString kNoPeriodo = QStringLiteral("DATA_DDE_REGISTRO >= ? and DATA_DDE_REGISTRO <= ?");

Lidas lerFonte(db::Transaction &tx, const TabelaFonte &t, const QList<ItemCsv> &itens, const QDate &inicio,
               const QDate &fim)
{
    Lidas lidas;
    const schema::TabelaDef *def = schema::buscarTabela(QString::fromLatin1(t.tabela));
    if (!def)
        return lidas; // a table this database does not have yet: no rows
    lidas.colunas = colunasNomeadas(*def, itens, t.fonte);
    // COD_PROCESSO is always value 0, and the named columns follow from index 1, which the fetch
    // loop below relies on.
    QString sql = QStringLiteral("select t.COD_PROCESSO");
    for (const QString &c : std::as_const(lidas.colunas))
        sql += QStringLiteral(", t.") + c;
    sql += QStringLiteral(" from ") + def->nome + QStringLiteral(" t where ");
    // DEs are filtered by their own registration date, with both ends included. Other sources keep
    // every row of any process that has at least one DE in the range.
    if (t.fonte == FonteCsv::De)
        sql += QStringLiteral("t.") + kNoPeriodo;
    else
        sql += QStringLiteral("exists (select 1 from PROCESSO_DDE d where d.COD_PROCESSO = t.COD_PROCESSO and d.")
               + kNoPeriodo + QLatin1Char(')');
    // Every ordering starts with COD_PROCESSO, giving the ascending process order that
    // rowsDoProcesso needs.
    sql += QStringLiteral(" order by ") + QString::fromLatin1(t.ordem);

    db::Statement st(tx, sql);
    st.bindAll({inicio, fim});
    st.execute();
    const int n = int(lidas.colunas.size());
    while (st.fetch()) {
        lidas.processos.append(st.value(0).toInt());
        QVariantList valores;
        valores.reserve(n);
        for (int i = 1; i <= n; ++i)
            valores.append(st.value(i));
        lidas.linhas.append(std::move(valores));
    }
    return lidas;
}

// The rows of `lidas` of process `processo`, from `*inicio` on (rows of
// earlier processes skipped); `*inicio` moves past them.
std::span<const QVariantList> rowsDoProcesso(const Lidas &lidas, int processo, qsizetype *inicio)
{
    qsizetype i = *inicio;
    // The cursor only moves forward, so processes must be asked for in ascending order. The DE
    // rows provide that order.
    while (i < lidas.processos.size() && lidas.processos[i] < processo)
        ++i;
    qsizetype fim = i;
    while (fim < lidas.processos.size() && lidas.processos[fim] == processo)
        ++fim;
    *inicio = fim;
    // For example, with processes [1,1,3,4], *inicio 0 and processo 3, the rows of 1 are skipped,
    // the span holds the single row of 3, and *inicio becomes 3. A process with no rows gives an
    // empty span.
    return std::span<const QVariantList>(lidas.linhas.constData() + i, std::size_t(fim - i));
}

qsizetype indiceColuna(const QStringList *colunas, const QString &coluna)
{
    if (colunas)
        for (qsizetype i = 0; i < colunas->size(); ++i)
            if (colunas->at(i).compare(coluna, Qt::CaseInsensitive) == 0)
                return i;
    return -1;
}

void anexarCampos(QString &linha, const QString &coluna, const RowsFonte &rows, bool umPorLinha)
{
    const qsizetype indice = indiceColuna(rows.colunas, coluna);
    // With no rows the item still takes one empty field, so every line keeps a place for it.
    if (rows.linhas.empty()) {
        linha += QLatin1Char(';');
        return;
    }
    for (const QVariantList &valores : rows.linhas) {
        linha += QLatin1Char(';');
        if (indice >= 0 && indice < valores.size())
            linha += campoCsv(valores[indice]);
        // Process and DE items take only the first row. Cover and follow-up items add one field
        // per row, so the number of fields in a line depends on how many rows the process has.
        if (!umPorLinha)
            break;
    }
}

} // namespace

QList<ItemCsv> lerListaColunas(const QString &descricao)
{
    static const QRegularExpression quebra(QStringLiteral("\r\n|\r|\n"));
    QStringList linhas = descricao.split(quebra);
    // Trailing empty lines are dropped, but the list always keeps one entry, so last() is never
    // called on an empty list.
    while (linhas.size() > 1 && linhas.last().isEmpty())
        linhas.removeLast();
    QList<ItemCsv> itens;
    for (const QString &parte : linhas.last().split(QLatin1Char(';'))) {
        const QString texto = parte.trimmed();
        if (texto.isEmpty())
            continue;
        // The first character picks the source, and mid(2) drops it together with the one
        // character after it: "D.NUMERO" gives De and "NUMERO".
        itens.append(ItemCsv{fonteDaLetra(texto.at(0)), texto.mid(2)});
    }
    return itens;
}

QString cabecalhoListaColunas(const QList<ItemCsv> &itens)
{
    QStringList nomes;
    nomes.reserve(itens.size());
    // The header carries the column names without their source letters.
    for (const ItemCsv &item : itens)
        nomes << item.coluna;
    return nomes.join(QLatin1Char(';'));
}

QString linhaListaColunas(const QList<ItemCsv> &itens, const FontesLinhaDe &fontes)
{
    QString linha;
    linha.reserve(16 * itens.size());
    for (const ItemCsv &item : itens) {
        switch (item.fonte) {
        case FonteCsv::Processo:
            anexarCampos(linha, item.coluna, fontes.processo, false);
            break;
        case FonteCsv::De:
            anexarCampos(linha, item.coluna, fontes.de, false);
            break;
        case FonteCsv::Capa:
            anexarCampos(linha, item.coluna, fontes.capas, true);
            break;
        case FonteCsv::FollowUp:
            anexarCampos(linha, item.coluna, fontes.followUps, true);
            break;
        case FonteCsv::Nenhuma:
            linha += QLatin1Char(';');
            break;
        }
    }
    // Each item adds ";" before its value, so the first character is dropped: two items give
    // ";a;b", which becomes "a;b".
    return linha.mid(1);
}

std::optional<QString> lerModeloCsv(db::Connection &conexao, const QString &modelo)
{
    db::Transaction tx(conexao, db::Transaction::Mode::ReadOnly);
    std::optional<QString> descricao;
    {
        db::Statement st(tx, QStringLiteral("select first 1 DESCRICAO from R_CSV where MODELO = ? order by CODIGO"));
        st.bind(0, modelo);
        st.execute();
        // The row with the lowest CODIGO wins when a model has several rows. No row gives nullopt,
        // while an empty description still gives a value.
        if (st.fetch())
            descricao = st.value(0).toString();
    }
    tx.commit();
    return descricao;
}

void gravarModeloCsv(db::Connection &conexao, const QString &modelo, const QString &descricao)
{
    // Two workstations may take the same new key; the later one takes the
    // next and tries again.
    for (int tentativa = 0;; ++tentativa) {
        db::Transaction tx(conexao);
        try {
            QVariant codigo;
            {
                db::Statement st(tx, QStringLiteral("select first 1 CODIGO from R_CSV where MODELO = ? order by CODIGO"));
                st.bind(0, modelo);
                st.execute();
                if (st.fetch())
                    codigo = st.value(0);
            }
            if (codigo.isValid()) {
                db::Statement st(tx, QStringLiteral("update R_CSV set DESCRICAO = ? where CODIGO = ?"));
                st.bindAll({descricao, codigo});
                st.execute();
                // Deleted meanwhile by another workstation: a new row next time round.
                if (st.rowsAffected() == 0 && tentativa < 5)
                    continue;
            } else {
                // The new key is the table's largest CODIGO plus 1, or 1 when the table is empty.
                // Two workstations can compute the same one, and the unique-key error sends the
                // later one round again.
                db::Statement st(tx, QStringLiteral("insert into R_CSV (CODIGO, MODELO, DESCRICAO) "
                                                    "select coalesce(max(CODIGO), 0) + 1, ?, ? from R_CSV"));
                st.bindAll({modelo, descricao});
                st.execute();
            }
            tx.commit();
            return;
        } catch (const db::DbError &e) {
            // Only unique-key violations are retried, up to five retries. Any other database
            // error, or a sixth failure, propagates to the caller.
            if (!e.isUniqueViolation() || tentativa >= 5)
                throw;
            tx.rollback();
        }
    }
}

QStringList linhasPeriodoDe(db::Connection &conexao, const QList<ItemCsv> &itens, const QDate &inicio,
                            const QDate &fim)
{
    auto nomeia = [&itens](FonteCsv f) {
        return std::any_of(itens.begin(), itens.end(), [f](const ItemCsv &i) { return i.fonte == f; });
    };
    Lidas lidas[std::size(kTabelas)];
    db::Transaction tx(conexao, db::Transaction::Mode::ReadOnly);
    // Sources the model does not name are never queried. Their empty Lidas give empty spans and
    // therefore empty fields.
    for (std::size_t i = 0; i < std::size(kTabelas); ++i)
        // The DEs always: they make the lines.
        if (kTabelas[i].fonte == FonteCsv::De || nomeia(kTabelas[i].fonte))
            lidas[i] = lerFonte(tx, kTabelas[i], itens, inicio, fim);
    tx.commit();

    const Lidas &processos = lidas[0], &des = lidas[1], &capas = lidas[2], &followUps = lidas[3];
    // There is one cursor per table entry. Index 1 is unused because DE rows are taken one at a
    // time by i.
    qsizetype proximo[4] = {0, 0, 0, 0};
    QStringList linhas;
    linhas.reserve(des.linhas.size());
    int processoAtual = -1;
    FontesLinhaDe fontes{{&processos.colunas, {}}, {&des.colunas, {}}, {&capas.colunas, {}},
                         {&followUps.colunas, {}}};
    for (qsizetype i = 0; i < des.linhas.size(); ++i) {
        const int processo = des.processos[i];
        // The other sources are read again only when the process changes, so the DEs of one
        // process share the same process, cover and follow-up rows.
        if (processo != processoAtual) {
            processoAtual = processo;
            fontes.processo.linhas = rowsDoProcesso(processos, processo, &proximo[0]);
            fontes.capas.linhas = rowsDoProcesso(capas, processo, &proximo[2]);
            fontes.followUps.linhas = rowsDoProcesso(followUps, processo, &proximo[3]);
        }
        fontes.de.linhas = std::span<const QVariantList>(des.linhas.constData() + i, 1);
        linhas.append(linhaListaColunas(itens, fontes));
    }
    return linhas;
}

ResultadoPeriodoDe gerarRelatorioPeriodoDe(db::Connection &conexao, Prompts &prompts, const Clock &relogio,
                                           const QDate &inicio, const QDate &fim, const QString &pastaInicial,
                                           QString *caminho)
{
    const std::optional<QString> modelo = lerModeloCsv(conexao, kModeloPeriodoDe);
    if (!modelo) {
        prompts.mensagem(Icone::Aviso, QStringLiteral("Atenção!"),
                         QStringLiteral("Nenhuma configuração para esse relatório. Entre em contato com o suporte "
                                        "técnico!"));
        return ResultadoPeriodoDe::SemModelo;
    }
    // A database with no process at all returns quietly, without a message or a file.
    if (!conexao.queryValue(QStringLiteral("select first 1 COD_PROCESSO from PROCESSO")).isValid())
        return ResultadoPeriodoDe::SemProcesso;
    const QList<ItemCsv> itens = lerListaColunas(*modelo);
    const QStringList linhas = linhasPeriodoDe(conexao, itens, inicio, fim);
    const std::optional<QString> escrito =
        salvarCsvPeriodo(prompts, relogio, pastaInicial, conteudoCsv(cabecalhoListaColunas(itens), linhas));
    if (!escrito)
        return ResultadoPeriodoDe::Cancelado;
    if (caminho)
        *caminho = *escrito;
    return ResultadoPeriodoDe::Gravado;
}

bool editarModeloPeriodoDe(db::Connection &conexao, Prompts &prompts)
{
    // The question defaults to No, and anything other than Yes leaves the model unchanged.
    if (prompts.mensagem(Icone::Aviso, QStringLiteral("Atenção!"), QStringLiteral("Deseja mudar a configuração?"),
                         BotaoSim | BotaoNao, BotaoNao)
        != BotaoSim)
        return false;
    const std::optional<QString> atual = lerModeloCsv(conexao, kModeloPeriodoDe);
    const std::optional<QString> novo =
        prompts.entrada(QStringLiteral("Modelo"), QStringLiteral("Modelo"), atual.value_or(QString()));
    if (!novo)
        return false;
    gravarModeloCsv(conexao, kModeloPeriodoDe, *novo);
    return true;
}

} // namespace vestra::de
