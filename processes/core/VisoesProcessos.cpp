/*
 * Builds the process part of the data module: the follow-up and cash-advance views nested under
 * the process view by COD_PROCESSO, the expense lines under a cash advance, and the whole
 * expense-kind table used as a lookup. The static registro hands criarVisoesProcessos to the data
 * module's registry with the value 40. A new cash advance gets today's date from the data module's
 * clock and the next control number within the current process.
 */
#include "processes/core/VisoesProcessos.h"

#include "app/core/ArvoreProcesso.h"
#include "app/core/ParteDados.h"
#include "app/core/TDM.h"

namespace vestra {

using db::CachedView;
using namespace Qt::StringLiterals;

namespace {

const RegistroParteDados registro(40, &criarVisoesProcessos);

// The control numbers of the cash advances of the new row's process: those
// the view holds (new ones not yet written included) and those another
// workstation wrote meanwhile.
QStringList controlesDoProcesso(TDM &dm, CachedView &v)
{
    QStringList r;
    const int controle = v.fieldIndex(u"CONTROLE"_s);
    for (const db::RowPtr &linha : v.allRows())
        if (!linha->deleted && !linha->dropped)
            r << v.rowValue(*linha, controle).toString();
    // The process is the one current in cdsProcesso. Rows already written are read both from the
    // view and from the database, and the repeats do no harm since only the highest number is
    // used.
    const QVariant processo = dm.cdsProcesso->value(u"COD_PROCESSO"_s);
    // A read-only transaction, committed once the rows are read.
    db::Transaction tx(dm.conexao(), db::Transaction::Mode::ReadOnly);
    db::Statement st(tx, u"select CONTROLE from PROCESSO_NUMERARIO where COD_PROCESSO = ?"_s);
    st.bindAll({processo});
    st.execute();
    while (st.fetch())
        r << st.value(0).toString();
    tx.commit();
    return r;
}

} // namespace

QString proximoControle(const QStringList &controles)
{
    // Values that are not whole numbers are skipped: {"3", " 7 ", "A2"} gives "8", and an empty
    // list gives "1".
    qlonglong maior = 0;
    for (const QString &c : controles) {
        bool ok = false;
        const qlonglong n = c.trimmed().toLongLong(&ok);
        if (ok && n > maior)
            maior = n;
    }
    return QString::number(maior + 1);
}

void criarVisoesProcessos(TDM &dm)
{
    VisoesProcessos &p = visoesProcessos(dm);
    const Vinculo doProcesso{{u"COD_PROCESSO"_s, u"COD_PROCESSO"_s}};
    p.cdsProcesso_FollowUp =
        criarNivel(dm, {u"PROCESSO_FOLLOWUP"_s, dm.cdsProcesso, u"sqlProcesso_FollowUp"_s, doProcesso, u"COD_FOLLOWUP"_s});
    p.cdsProcesso_Numerario = criarNivel(
        dm, {u"PROCESSO_NUMERARIO"_s, dm.cdsProcesso, u"sqlProcesso_Numerario"_s, doProcesso, u"COD_NUMERARIO"_s});
    // Expense lines are linked to their parent on COD_PROCESSO and on the pair
    // NUMERARIO/COD_NUMERARIO, so they follow the current cash advance.
    p.cdsProcesso_Numerario_Despesa =
        criarNivel(dm, {u"PROCESSO_NUMERARIO_DESPESA"_s, p.cdsProcesso_Numerario, u"sqlProcesso_Numerario_Despesa"_s,
                        {{u"COD_PROCESSO"_s, u"COD_PROCESSO"_s}, {u"NUMERARIO"_s, u"COD_NUMERARIO"_s}},
                        u"COD_DESPESA"_s});

    CachedView *numerario = p.cdsProcesso_Numerario;
    numerario->setLookupSource(u"CLIENTE_DESC"_s, dm.cdsClientes);
    numerario->setLookupSource(u"CLIENTE_CONTATO"_s, dm.cdsClientes);
    // Runs on each new cash-advance row. Unwritten rows are counted, so two new rows in one
    // session get different numbers.
    numerario->onNewRecord.add([&dm](CachedView &v) {
        v.setValue(u"DATA_EMISSAO"_s, dm.relogio().today());
        v.setValue(u"CONTROLE"_s, proximoControle(controlesDoProcesso(dm, v)));
    });

    p.cdsDespesa = dm.criarVisao(u"DESPESA"_s, u"select * from DESPESA order by CODIGO"_s);
    dm.chaveAoInserir(p.cdsDespesa, u"CODIGO"_s);
    dm.gravarAoExcluir(p.cdsDespesa);
    p.cdsProcesso_Numerario_Despesa->setLookupSource(u"DESPESA_DESC"_s, p.cdsDespesa);
}

} // namespace vestra
