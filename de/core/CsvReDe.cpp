/*
 * Builds the RE/DE CSV for one process as a chain of steps that share nothing but the connection.
 * gerarCsvReDe takes a reference from the Pesquisador. lerReDe reads the process, its first cover,
 * its first DE and that cover's items inside one read-only transaction. linhasReDe turns this into
 * a header and one line per item, and salvarCsv writes the lines wherever the user chooses.
 */
#include "de/core/CsvReDe.h"

#include "app/core/RelatorioCsv.h"

#include <stdexcept>

namespace vestra::de {

QString numeroReItem(const QString &numRe, const QVariant &adicao)
{
    const QString texto = textoCsv(adicao);
    // Example: a NUM_RE of "2312345670001" with ADICAO 7 gives "231234567" + "007", and ADICAO
    // 1234 gives "2312345671234". An empty ADICAO text is appended as it is, leaving only the 9
    // characters.
    return numRe.left(9) + (texto.isEmpty() ? texto : texto.rightJustified(3, QLatin1Char('0')));
}

QStringList linhasReDe(const DadosReDe &d)
{
    QStringList linhas;
    // No items means no header either, so the saved file is then empty.
    if (d.itens.isEmpty())
        return linhas;
    linhas.reserve(d.itens.size() + 1);
    linhas << QStringLiteral("REFERENCIA;COD. PRODUTO;NR RE;DATA RE;NR DE;AVERB DE;DATA DE;");
    // Converted once, outside the loop; numeroReItem cuts it for each item.
    const QString numRe = textoCsv(d.numRe);
    for (const DadosReDe::Item &item : d.itens) {
        // The "AVERB DE" column is always an empty field. The process, RE and DE values repeat on
        // every line, and only the item's reference and RE number vary.
        const QString campos[] = {campoCsv(d.referencia), campoCsv(item.referencia),
                                  campoCsv(numeroReItem(numRe, item.adicao)), campoCsv(d.dataRegistro),
                                  campoCsv(d.numeroDde), QString(), campoCsv(d.dataDde)};
        QString linha;
        for (const QString &c : campos) {
            linha += c;
            linha += QLatin1Char(';');
        }
        linhas << linha;
    }
    return linhas;
}

std::optional<DadosReDe> lerReDe(db::Connection &conexao, const QString &referencia)
{
    DadosReDe d;
    db::Transaction tx(conexao, db::Transaction::Mode::ReadOnly);
    QVariant processo, capa;
    {
        db::Statement st(tx, QStringLiteral("select first 1 COD_PROCESSO, REFERENCIA from PROCESSO "
                                            "where REFERENCIA = ? order by COD_PROCESSO"));
        st.bind(0, referencia);
        st.execute();
        // An unknown reference returns before the commit, and the caller writes an empty file.
        if (!st.fetch())
            return std::nullopt;
        processo = st.value(0);
        d.referencia = st.value(1);
    }
    {
        db::Statement st(tx, QStringLiteral("select first 1 COD_CAPA, NUM_RE, DATA_REGISTRO from PROCESSO_CAPA "
                                            "where COD_PROCESSO = ? order by COD_CAPA"));
        st.bind(0, processo);
        st.execute();
        // With no cover, capa and the RE fields stay invalid QVariants. The same holds for the DE
        // fields when the process has no DE.
        if (st.fetch()) {
            capa = st.value(0);
            d.numRe = st.value(1);
            d.dataRegistro = st.value(2);
        }
    }
    {
        db::Statement st(tx, QStringLiteral("select first 1 NUMERO_DDE, DATA_DDE_REGISTRO from PROCESSO_DDE "
                                            "where COD_PROCESSO = ? order by COD_DDE"));
        st.bind(0, processo);
        st.execute();
        if (st.fetch()) {
            d.numeroDde = st.value(0);
            d.dataDde = st.value(1);
        }
    }
    // Items are read only when a cover was fetched; otherwise itens stays empty and linhasReDe
    // yields nothing.
    if (capa.isValid()) {
        db::Statement st(tx, QStringLiteral("select REFERENCIA, ADICAO from PROCESSO_CAPA_ITEM "
                                            "where COD_PROCESSO = ? and COD_CAPA = ? order by COD_ITEM"));
        st.bindAll({processo, capa});
        st.execute();
        while (st.fetch())
            d.itens.append(DadosReDe::Item{st.value(0), st.value(1)});
    }
    tx.commit();
    return d;
}

std::optional<QString> gerarCsvReDe(db::Connection &conexao, Prompts &prompts, const Pesquisador &pesquisar,
                                    const QString &pastaInicial)
{
    const QString referencia = pesquisar({QStringLiteral("processo order by cod_processo desc"),
                                          QStringLiteral("referencia, ref_cliente, cod_processo"), 2,
                                          QStringLiteral("referencia")});
    QStringList linhas;
    // A closed search gives an empty reference and leaves linhas empty, but the save dialog still
    // opens.
    if (!referencia.isEmpty())
        if (const std::optional<DadosReDe> dados = lerReDe(conexao, referencia))
            linhas = linhasReDe(*dados);
    const std::optional<QString> caminho =
        salvarCsv(prompts, pastaInicial, QStringLiteral("CSV-RE-DE-PRODUTO.csv"), linhasCsv(linhas));
    // The success message appears only when a path came back; nullopt means the dialog was closed.
    if (caminho)
        prompts.mensagem(Icone::Informacao, QStringLiteral("Salvando arquivo"),
                         QStringLiteral("Arquivo salvo com sucesso!"));
    return caminho;
}

} // namespace vestra::de
