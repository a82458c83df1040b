// ncm_attributes_import_50k: reading a generated attributes-per-NCM file of
// 50,000 rows by the service's rules and replacing TB_NCM_ATRIBUTO by them,
// against libxml2 parsing the same file and the same rows inserted raw
// through our own statement layer (one insert prepared once) in one
// transaction. Each run starts on a fresh database.

#include "due/core/AtributosNcm.h"
#include "platform/db/Database.h"
#include "testing/TempDatabase.h"

#include <benchmark/benchmark.h>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <memory>

using namespace vestra;
using namespace vestra::due;

namespace {

constexpr int kNcms = 2500;
constexpr int kItens = 10; // per domain; two export attributes per NCM

const QByteArray &arquivo()
{
    static const QByteArray xml = [] {
        QByteArray x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><listaNcm>";
        for (int n = 0; n < kNcms; ++n) {
            // The code becomes dotted NCM text. For n = 0, "84710000" turns into "8471.0000" after
            // the insert at 4, then into "8471.00.00" after the insert at 7.
            x += "<ncm><codigoNcm>" + QByteArray::number(84710000 + n).insert(4, '.').insert(7, '.')
                 + "</codigoNcm><listaAtributos>";
            // Each NCM gets three attributes. Attributes 0 and 1 are export and attribute 2 is
            // import, so one in three has to be filtered out on both paths.
            for (int a = 0; a < 3; ++a) {
                x += "<atributo><modalidade>";
                x += a == 2 ? "Importação" : "Exportação";
                x += "</modalidade><codigo>ATT_" + QByteArray::number(a)
                     + "</codigo><nomeApresentacao>Tipo de equipamento</nomeApresentacao><obrigatorio>true"
                       "</obrigatorio><dataInicioVigencia>2021-03-15</dataInicioVigencia><formaPreenchimento>"
                       "LISTA_ESTATICA</formaPreenchimento><dominio>";
                for (int i = 0; i < kItens; ++i)
                    x += "<itemDominio><codigo>" + QByteArray::number(i + 1)
                         + "</codigo><descricao>Unidade de processamento digital modelo " + QByteArray::number(i)
                         + "</descricao></itemDominio>";
                x += "</dominio></atributo>";
            }
            x += "</listaAtributos></ncm>";
        }
        return x + "</listaNcm>";
    }();
    return xml;
}

// Runs each benchmark iteration on a new temporary database. Only the `medir(c)` call is timed.
// Creating the database, opening the connection, checking the row count and dropping everything
// are done with timing paused. The inner block closes the connection before `base.reset()`
// destroys the database under it.
template <class F>
void emBancoNovo(benchmark::State &state, F &&medir)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto base = std::make_unique<fixtures::TempDatabase>();
        {
            db::Connection c;
            c.open(base->params());
            state.ResumeTiming();
            const int linhas = medir(c);
            state.PauseTiming();
            // Only the two export attributes of each NCM give rows, one per domain item, so a run
            // must return 2500 × 2 × 10 = 50,000.
            if (linhas != kNcms * 2 * kItens)
                state.SkipWithError("wrong row count");
        }
        base.reset();
        state.ResumeTiming();
    }
}

void BM_ncm_attributes_import_50k(benchmark::State &state)
{
    // Builds the static file before the loop, so generating it never lands in the first timed
    // iteration.
    arquivo();
    emBancoNovo(state, [](db::Connection &c) {
        // Runs the service path: the file is mapped with the service's rules and then written. The
        // count that `gravarAtributos` returns is what `emBancoNovo` checks.
        return gravarAtributos(c, mapearAtributos(arquivo(), OrigemAtributos::Servico));
    });
}

// Returns the whole text of the first child element named `nome`, decoded from UTF-8, or an empty
// string if there is none. The libxml2 copy is freed before returning.
QString textoFilho(xmlNode *pai, const char *nome)
{
    for (xmlNode *n = pai->children; n; n = n->next)
        if (n->type == XML_ELEMENT_NODE && xmlStrcmp(n->name, BAD_CAST nome) == 0) {
            xmlChar *t = xmlNodeGetContent(n);
            const QString s = QString::fromUtf8(reinterpret_cast<const char *>(t));
            xmlFree(t);
            return s;
        }
    return {};
}

// Returns the first child element named `nome`, or null if there is none.
xmlNode *filho(xmlNode *pai, const char *nome)
{
    for (xmlNode *n = pai->children; n; n = n->next)
        if (n->type == XML_ELEMENT_NODE && xmlStrcmp(n->name, BAD_CAST nome) == 0)
            return n;
    return nullptr;
}

// The same rows straight from libxml2's tree into one prepared insert.
void BM_ncm_attributes_import_50k_raw(benchmark::State &state)
{
    arquivo();
    emBancoNovo(state, [](db::Connection &c) {
        const QByteArray &x = arquivo();
        // `XML_PARSE_NONET` stops any network fetch. `XML_PARSE_HUGE` lifts libxml2's default size
        // limits for this large in-memory file.
        xmlDoc *doc = xmlReadMemory(x.constData(), int(x.size()), nullptr, nullptr, XML_PARSE_NONET | XML_PARSE_HUGE);
        db::Transaction tx(c);
        // Empties the table first so the run replaces its rows rather than adding to them.
        db::Statement(tx, QStringLiteral("delete from TB_NCM_ATRIBUTO")).execute();
        db::Statement st(tx, QStringLiteral("insert into TB_NCM_ATRIBUTO (CODIGO, NCM, COD_ATT, ATRIBUTO, DESCRICAO, "
                                            "OBRIGATORIO, INICIO_VIGENCIA, APRESENTACAO, QTDE_MAXIMA) "
                                            "values (?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        // Matches the `dataInicioVigencia` that every attribute in the generated file carries, so
        // it is not parsed per row.
        const QDateTime inicio(QDate(2021, 3, 15), QTime(0, 0));
        int codigo = 0;
        // The generated file has no whitespace between tags, so each child walked here and at the
        // attribute loop is an element.
        for (xmlNode *ncm = xmlDocGetRootElement(doc)->children; ncm; ncm = ncm->next) {
            // Strips the dots, so "8471.00.00" becomes "84710000".
            const QString numero = textoFilho(ncm, "codigoNcm").remove(QLatin1Char('.'));
            xmlNode *lista = filho(ncm, "listaAtributos");
            // Counts all three attribute elements, the import one included, and stores that in
            // `QTDE_MAXIMA`.
            const int quantidade = int(xmlChildElementCount(lista));
            for (xmlNode *a = lista->children; a; a = a->next) {
                if (textoFilho(a, "modalidade") != QStringLiteral("Exportação"))
                    continue;
                const QString cod = textoFilho(a, "codigo"), apr = textoFilho(a, "nomeApresentacao");
                for (xmlNode *i = filho(a, "dominio")->children; i; i = i->next) {
                    // `codigo` is both the row key and the running row count, so it ends at 50,000
                    // and is returned for the check.
                    st.bindAll({++codigo, numero, cod, textoFilho(i, "codigo"), textoFilho(i, "descricao"),
                                QStringLiteral("Sim"), inicio, apr, quantidade});
                    st.execute();
                }
            }
        }
        tx.commit();
        xmlFreeDoc(doc);
        return codigo;
    });
}

} // namespace

// `Iterations(1)` makes each repetition exactly one fresh-database import; five repetitions give
// the spread.
BENCHMARK(BM_ncm_attributes_import_50k_raw)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
BENCHMARK(BM_ncm_attributes_import_50k)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
