// NF-e import into a DU-E, on the embedded engine.
//
// nfe_import_500: 500 invoice files of 3 items each imported into an empty
// DU-E in dollars through the DU-E command (every file read, answers given
// by a fixed responder, one rate, the items written through the views in one
// batch); against libxml2 reading the same files directly and our own
// statement layer inserting the same item rows with one prepared insert in
// one transaction.

#include "app/core/TDM.h"
#include "due/core/ComandosNFe.h"
#include "platform/prompts/Prompts.h"
#include "testing/TempDatabase.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstring>
#include <memory>

using namespace vestra;

namespace {

// Number of invoice files written once and imported on each run; each file holds three items.
constexpr int kNotas = 500;

// Builds one invoice file with three det items whose values scale with the item number i. For i =
// 2: qCom 2.0000, qTrib 120.0000, vProd = 1234.567 × 2 to two decimals = 2469.13. cProd combines n
// and i, so every product code differs across files.
QByteArray notaXml(int n)
{
    QByteArray dets;
    for (int i = 1; i <= 3; ++i)
        dets += QStringLiteral(
                    "<det nItem=\"%1\"><prod><cProd>P%2-%1</cProd><cEAN>SEM GTIN</cEAN><xProd>CAFE CRU EM GRAO TIPO %1"
                    "</xProd><NCM>09011110</NCM><CFOP>7101</CFOP><uCom>SC</uCom><qCom>%1.0000</qCom>"
                    "<vUnCom>1234.5670000000</vUnCom><vProd>%3</vProd><cEANTrib>SEM GTIN</cEANTrib><uTrib>KG</uTrib>"
                    "<qTrib>%4.0000</qTrib><vUnTrib>20.5761166667</vUnTrib><indTot>1</indTot></prod><imposto>"
                    "<ICMS><ICMS40><orig>0</orig><CST>41</CST></ICMS40></ICMS><PIS><PISNT><CST>08</CST></PISNT></PIS>"
                    "</imposto></det>")
                    .arg(i)
                    .arg(n)
                    .arg(1234.567 * i, 0, 'f', 2)
                    .arg(60 * i)
                    .toUtf8();
    // Both numeric fields are n padded with zeros to six digits, so every file gets a distinct
    // key.
    const QString chave = QStringLiteral("352612123456780001955500100%1100%2").arg(n, 6, 10, QChar(u'0')).arg(n, 6, 10, QChar(u'0'));
    // The Id is "NFe" plus exactly 44 characters: the key is padded with '0' on the right, or cut.
    // The total 7407.40 equals the three vProd values 1234.57 + 2469.13 + 3703.70.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" "
           "versao=\"4.00\"><NFe><infNFe versao=\"4.00\" Id=\"NFe"
           + chave.leftJustified(44, u'0').left(44).toUtf8()
           + "\"><ide><cUF>35</cUF><mod>55</mod></ide><emit><CNPJ>12345678000195</CNPJ><xNome>EXPORTADORA DE CAFE LTDA"
             "</xNome><enderEmit><xLgr>RUA A</xLgr><nro>10</nro><xMun>SANTOS</xMun><UF>SP</UF><fone>1133334444</fone>"
             "</enderEmit></emit><dest><idEstrangeiro>1</idEstrangeiro><xNome>COFFEE IMPORTERS INC</xNome><enderDest>"
             "<xLgr>MAIN</xLgr><nro>1</nro><xMun>EXTERIOR</xMun><UF>EX</UF><cPais>2496</cPais></enderDest></dest>"
           + dets
           + "<total><ICMSTot><vProd>7407.40</vProd><vFrete>0.00</vFrete><vSeg>0.00</vSeg><vDesc>0.00</vDesc>"
             "<vOutro>0.00</vOutro></ICMSTot></total><transp><modFrete>0</modFrete></transp></infNFe></NFe></nfeProc>";
}

// Answers every question No and the rate 5.
class Respostas : public Prompts {
public:
    // Every confirmation is answered No.
    Botao mensagem(Icone, const QString &, const QString &, Botoes, Botao) override { return BotaoNao; }
    // The exchange-rate prompt always gets "5". Any other input prompt returns its offered value
    // unchanged. The raw path divides by the same 5.
    std::optional<QString> entrada(const QString &, const QString &rotulo, const QString &valor, bool) override
    {
        return rotulo.startsWith(QLatin1String("Informe a taxa")) ? QStringLiteral("5") : valor;
    }
    QString abrirArquivo(const QString &, const QString &, const QString &) override { return {}; }
    QString salvarArquivo(const QString &, const QString &, const QString &) override { return {}; }
    QString escolherPasta(const QString &, const QString &) override { return {}; }
    // No progress object is handed out.
    std::unique_ptr<Progresso> progresso(const QString &, int, int) override { return nullptr; }
};

// The shared fixture: a temporary database seeded for one empty DU-E, and the invoice files in a
// temporary folder. It is built once through cenario(), so writing files and seeding stay outside
// the timings.
struct Cenario {
    fixtures::TempDatabase temp;
    QTemporaryDir pasta;
    QStringList arquivos;
    // 2026-12-13 09:41:05. The raw insert writes the same instant as its fixed CRIACAO and
    // ALTERACAO text.
    FixedClock relogio{QDateTime(QDate(2026, 12, 13), QTime(9, 41, 5))};

    Cenario()
    {
        for (int n = 1; n <= kNotas; ++n) {
            QFile f(pasta.filePath(QStringLiteral("nfe%1.xml").arg(n)));
            f.open(QIODevice::WriteOnly);
            f.write(notaXml(n));
            // The file names are kept in creation order, and both benchmarks import this same
            // list.
            arquivos << f.fileName();
        }
        db::Connection c;
        c.open(temp.params());
        // Seeds process 1, an exporter, an importer, and a DU-E in currency 220 with one cover
        // item. The unit table is emptied first so KG and SC hold codes 1 and 2. The raw insert's
        // fixed ME_COMERCIALIZACAO 2 is the code given to SC here.
        for (const char *sql :
             {"INSERT INTO PROCESSO (COD_PROCESSO, REFERENCIA) VALUES (1, 'EXP-0001/26')",
              "INSERT INTO EXPORTADOR (CODIGO_EXPORTADOR, NOME, NOME_RESUMIDO, CNPJ) VALUES (1, 'EXPORTADORA DE CAFE "
              "LTDA', 'CAFE', '12345678000195')",
              "INSERT INTO IMPORTADOR (CODIGO_IMPORTADOR, NOME, NOME_RESUMIDO) VALUES (1, 'COFFEE IMPORTERS INC', 'CI')",
              "DELETE FROM TB_UNIDADE_MEDIDA", "INSERT INTO TB_UNIDADE_MEDIDA (CODIGO, SIGLA, DESCRICAO) VALUES (1, 'KG', 'QUILO')",
              "INSERT INTO TB_UNIDADE_MEDIDA (CODIGO, SIGLA, DESCRICAO) VALUES (2, 'SC', 'SACA')",
              "INSERT INTO PROCESSO_DUE (COD_PROCESSO, COD_DUE, DECLARANTE, IMPORTADOR, MOEDA) VALUES (1, 1, 1, 1, 220)",
              "INSERT INTO PROCESSO_DUE_CAPA_ITEM (COD_PROCESSO, COD_PROCESSO_DUE, COD_DUE_CAPA_ITEM, ENQUADRAMENTO_1) "
              "VALUES (1, 1, 1, '80000')"})
            c.executeDirect(QString::fromLatin1(sql));
    }
    // Removes every DU-E item, so each run imports into an empty DU-E.
    void limpar(db::Connection &c) { c.executeDirect(QStringLiteral("DELETE FROM PROCESSO_DUE_ITEM")); }
};

Cenario &cenario()
{
    static Cenario c;
    return c;
}

// Opens the data module and its start-up views once. Each untimed setup empties the items and
// reopens the process view on process 1, so the views start from no items. Only importarXmlNFe
// over all files is timed.
void BM_nfe_import_500(benchmark::State &state)
{
    Cenario &c = cenario();
    TDM dm(c.temp.params(), c.relogio);
    dm.abrirVisoesIniciais();
    Respostas respostas;
    due::ContextoNFe ctx{dm, respostas, {}, {}, {}, {}};
    int itens = 0;
    for (auto _ : state) {
        state.PauseTiming();
        c.limpar(dm.conexao());
        db::CachedView &p = *dm.cdsProcesso;
        p.close();
        p.clearParams();
        p.setParam(QStringLiteral("NUM_CODIGO"), 1);
        p.open();
        state.ResumeTiming();
        const due::ResultadoNFe r = due::importarXmlNFe(ctx, c.arquivos);
        // Reports the item count of the last run's import plan.
        itens = int(r.plano.itens.size());
        if (!r.gravado)
            state.SkipWithError("import failed");
    }
    state.counters["itens"] = itens;
}

// Returns the first element child named nome, ignoring namespaces. A null parent yields null, so
// nested calls pass a missing level through as null.
const xmlNode *filho(const xmlNode *pai, const char *nome)
{
    for (const xmlNode *n = pai ? pai->children : nullptr; n; n = n->next)
        if (n->type == XML_ELEMENT_NODE && std::strcmp(reinterpret_cast<const char *>(n->name), nome) == 0)
            return n;
    return nullptr;
}

// Returns an empty string when the child is missing; content is decoded as UTF-8.
QString texto(const xmlNode *pai, const char *nome)
{
    const xmlNode *n = filho(pai, nome);
    if (!n)
        return {};
    xmlChar *c = xmlNodeGetContent(n);
    QString t = QString::fromUtf8(reinterpret_cast<const char *>(c));
    xmlFree(c);
    return t;
}

// Uses its own connection. After an untimed cleanup, it parses each file with libxml2 and inserts
// one row per det through one prepared insert. Everything runs in one transaction committed at the
// end of the iteration.
void BM_nfe_import_500_raw(benchmark::State &state)
{
    Cenario &c = cenario();
    db::Connection con;
    con.open(c.temp.params());
    int itens = 0;
    for (auto _ : state) {
        state.PauseTiming();
        c.limpar(con);
        state.ResumeTiming();
        db::Transaction tx(con);
        // Fourteen placeholders; process, DU-E, unit, weight, enquadramento and timestamps are
        // fixed. In bind order, QUANTIDADE_ME gets qTrib and QUANTIDADE_MC gets qCom. VALOR_REAL
        // gets qCom × vUnCom, and VALOR_LE and VALOR_CV get that divided by the rate 5. Item 2: 2
        // × 1234.567 = 2469.134, then 493.8268.
        db::Statement ins(tx, QStringLiteral(
            "INSERT INTO PROCESSO_DUE_ITEM (COD_PROCESSO, COD_PROCESSO_DUE, COD_DUE_ITEM, CHAVE_NFE, ITEM, PRODUTO, "
            "NFE_DESCRICAO, NFE_EXPORTADOR_CNPJ, NFE_EXPORTADOR_NOME, NFE_NCM, CFOP, ME_COMERCIALIZACAO, QUANTIDADE_ME, "
            "QUANTIDADE_MC, VALOR_REAL, VALOR_LE, VALOR_CV, PESO_LIQUIDO, ENQUADRAMENTO_1, NFE_INFOADPRODUTO, "
            "COMISSAO_AGENTE_VALOR, CRIACAO, ALTERACAO) VALUES (1, 1, ?, ?, ?, ?, ?, ?, ?, ?, ?, 2, ?, ?, ?, ?, ?, 0, "
            "'80000', '', 0, '20261213094105', '20261213094105')"));
        // Numbers the items 1, 2, … across all files; the value is both COD_DUE_ITEM and the final
        // count.
        int codigo = 0;
        for (const QString &a : c.arquivos) {
            xmlDocPtr doc = xmlReadFile(a.toLocal8Bit().constData(), nullptr, XML_PARSE_NONET);
            const xmlNode *inf = filho(filho(xmlDocGetRootElement(doc), "NFe"), "infNFe");
            xmlChar *id = xmlGetProp(inf, BAD_CAST "Id");
            // mid(3) drops the "NFe" prefix of the Id, leaving the key.
            const QString chave = QString::fromUtf8(reinterpret_cast<const char *>(id)).mid(3);
            xmlFree(id);
            const xmlNode *emitente = filho(inf, "emit");
            const QString cnpj = texto(emitente, "CNPJ"), nome = texto(emitente, "xNome");
            // Only det elements among infNFe's children are read, in document order.
            for (const xmlNode *d = inf->children; d; d = d->next) {
                if (d->type != XML_ELEMENT_NODE || std::strcmp(reinterpret_cast<const char *>(d->name), "det") != 0)
                    continue;
                const xmlNode *prod = filho(d, "prod");
                xmlChar *nItem = xmlGetProp(d, BAD_CAST "nItem");
                const int item = std::atoi(reinterpret_cast<const char *>(nItem));
                xmlFree(nItem);
                const double qCom = texto(prod, "qCom").toDouble(), vUn = texto(prod, "vUnCom").toDouble();
                const double valor = qCom * vUn;
                ins.bindAll({++codigo, chave, item, texto(prod, "cProd"), texto(prod, "xProd"), cnpj, nome,
                             texto(prod, "NCM"), texto(prod, "CFOP"), texto(prod, "qTrib").toDouble(), qCom, valor,
                             valor / 5, valor / 5});
                ins.execute();
            }
            xmlFreeDoc(doc);
        }
        tx.commit();
        itens = codigo;
    }
    state.counters["itens"] = itens;
}

} // namespace

// Three repetitions of at least one second each, in milliseconds.
BENCHMARK(BM_nfe_import_500_raw)->Unit(benchmark::kMillisecond)->MinTime(1)->Repetitions(3);
BENCHMARK(BM_nfe_import_500)->Unit(benchmark::kMillisecond)->MinTime(1)->Repetitions(3);
