#include "due/core/VisoesDue.h"

#include "app/core/ArvoreProcesso.h"
#include "app/core/ParteDados.h"
#include "app/core/TDM.h"

#include <QList>
#include <QPair>
#include <QSet>

namespace vestra::due {

using db::CachedView;
using State = CachedView::State;

namespace {

const RegistroParteDados registro(10, &criarVisoesDue);

void atualizarComissao(CachedView &item)
{
    const double valor =
        comissaoAgente(item.value(QStringLiteral("VALOR_LE")), item.value(QStringLiteral("COMISSAO_AGENTE_PERCENTUAL")));
    item.setValue(QStringLiteral("COMISSAO_AGENTE_VALOR"), valor); // no change when it already holds it
}

// The codes of a code table (its CODIGO column), trimmed.
QSet<QString> codigosDe(CachedView &tabela)
{
    if (!tabela.isOpen())
        tabela.open();
    QSet<QString> codigos;
    const int f = tabela.fieldIndex(QStringLiteral("CODIGO"));
    for (const db::RowPtr &r : tabela.allRows())
        if (!r->deleted)
            codigos.insert(tabela.rowValue(*r, f).toString().trimmed());
    return codigos;
}

// A code typed into the DU-E must be in its table: an unknown one is named
// and the row is not posted. A table still empty (no codes loaded nor
// imported) checks nothing.
void verificarCodigos(CachedView &v, CachedView &tabela, const QList<QPair<QString, QString>> &colunas,
                      const QString &nomeTabela)
{
    QSet<QString> codigos;
    bool lidos = false;
    for (const auto &[coluna, legenda] : colunas) {
        const QString codigo = v.text(coluna).trimmed();
        if (codigo.isEmpty())
            continue;
        if (!lidos) {
            codigos = codigosDe(tabela);
            lidos = true;
        }
        if (!codigos.isEmpty() && !codigos.contains(codigo))
            throw db::DbError(QStringLiteral("%1: o código %2 não está cadastrado na tabela de %3.")
                                  .arg(legenda, codigo, nomeTabela));
    }
}

} // namespace

double comissaoAgente(const QVariant &valorLe, const QVariant &percentual)
{
    const double p = percentual.toDouble();
    return p > 0 ? valorLe.toDouble() * p / 100.0 : 0.0;
}

// Outside a batch the row first reaches the database and the sum is taken
// there in one statement, so rows another workstation wrote count as well
// and the item's row is read back without a change of ours to collide with
// theirs; in a batch (imports) the sum is that of the rows held, written
// with the batch.
void totalNfRef(CachedView &v)
{
    CachedView *item = v.master();
    const QString total = QStringLiteral("NFREF_TOTAL_QTDE");
    if (!item || item->isEmpty() || v.inBatch() || !item->currentInDatabase()) {
        if (item && !item->isEmpty()) {
            double soma = 0;
            const int f = v.fieldIndex(QStringLiteral("QTDE_MED_ESTATISTICA"));
            for (const db::RowPtr &r : v.allRows())
                soma += v.rowValue(*r, f).toDouble();
            if (item->value(total).isNull() || item->value(total).toDouble() != soma) {
                if (item->state() == State::Browsing)
                    item->edit();
                item->setValue(total, soma);
            }
        }
        gravarAcima(v);
        return;
    }
    gravarAcima(v);
    if (v.hasPendingChanges() || item->hasPendingChanges() || item->state() != State::Browsing)
        return; // refused on the way: the rows as held stay as they are
    const QVariantList chave{item->value(QStringLiteral("COD_PROCESSO")), item->value(QStringLiteral("COD_PROCESSO_DUE")),
                             item->value(QStringLiteral("COD_DUE_ITEM"))};
    v.connection().executeDirect(
        QStringLiteral("update PROCESSO_DUE_ITEM i set i.NFREF_TOTAL_QTDE = "
                       "(select coalesce(sum(r.QTDE_MED_ESTATISTICA), 0) from PROCESSO_DUE_ITEM_NF_REF r "
                       "where r.COD_PROCESSO = i.COD_PROCESSO and r.COD_PROCESSO_DUE = i.COD_PROCESSO_DUE "
                       "and r.COD_PROCESSO_DUE_ITEM = i.COD_DUE_ITEM) "
                       "where i.COD_PROCESSO = ? and i.COD_PROCESSO_DUE = ? and i.COD_DUE_ITEM = ?"),
        chave);
    item->reloadRow(item->currentRow());
}

void criarVisoesDue(TDM &dm)
{
    auto s = [](const char *texto) { return QString::fromLatin1(texto); };
    auto nivel = [&](const char *tabela, CachedView *pai, const char *campoAninhado, const Vinculo &vinculo,
                     const char *chave, std::function<void(CachedView &)> verificar = {}) {
        return criarNivel(dm, {s(tabela), pai, s(campoAninhado), vinculo, s(chave), false, std::move(verificar)});
    };
    // Recinto and enquadramento codes are checked against their tables when
    // the row is saved.
    auto recintos = [&dm](CachedView &v) {
        verificarCodigos(v, *dm.cdsRecinto,
                         {{QStringLiteral("UNIDADE_DESPACHO_RECINTO"), QStringLiteral("Recinto de despacho")},
                          {QStringLiteral("UNIDADE_EMBARQUE_RECINTO"), QStringLiteral("Recinto de embarque")}},
                         QStringLiteral("recintos"));
    };
    auto enquadramentos = [&dm](CachedView &v) {
        verificarCodigos(v, *dm.cdsEnquadramento,
                         {{QStringLiteral("ENQUADRAMENTO_1"), QStringLiteral("Enquadramento 1")},
                          {QStringLiteral("ENQUADRAMENTO_2"), QStringLiteral("Enquadramento 2")},
                          {QStringLiteral("ENQUADRAMENTO_3"), QStringLiteral("Enquadramento 3")},
                          {QStringLiteral("ENQUADRAMENTO_4"), QStringLiteral("Enquadramento 4")}},
                         QStringLiteral("enquadramentos"));
    };

    const Vinculo daDue{{s("COD_PROCESSO"), s("COD_PROCESSO")}, {s("COD_PROCESSO_DUE"), s("COD_DUE")}};
    const Vinculo doItem{{s("COD_PROCESSO"), s("COD_PROCESSO")},
                         {s("COD_PROCESSO_DUE"), s("COD_PROCESSO_DUE")},
                         {s("COD_PROCESSO_DUE_ITEM"), s("COD_DUE_ITEM")}};

    // The tree below the process follows the process view, so it is read for
    // the processes that view opens; each level holds the children of its
    // parent's current row, in key order.
    visoesDue(dm).cdsProcesso_DUE = nivel("PROCESSO_DUE", dm.cdsProcesso, "sqlProcesso_DUE",
                               {{s("COD_PROCESSO"), s("COD_PROCESSO")}}, "COD_DUE", recintos);
    CachedView *due = visoesDue(dm).cdsProcesso_DUE;
    visoesDue(dm).cdsProcesso_DUE_Item =
        nivel("PROCESSO_DUE_ITEM", due, "sqlProcesso_DUE_Item", daDue, "COD_DUE_ITEM", enquadramentos);
    CachedView *item = visoesDue(dm).cdsProcesso_DUE_Item;
    visoesDue(dm).cdsProcesso_DUE_Capa_Item =
        nivel("PROCESSO_DUE_CAPA_ITEM", due, "sqlProcesso_DUE_Capa_Item", daDue, "COD_DUE_CAPA_ITEM", enquadramentos);
    visoesDue(dm).cdsProcesso_DUE_Item_NF_Ref =
        nivel("PROCESSO_DUE_ITEM_NF_REF", item, "sqlProcesso_DUE_Item_NF_Ref", doItem, "COD_DUE_ITEM_NF_REF");
    visoesDue(dm).cdsProcesso_DUE_Item_NF_Compl =
        nivel("PROCESSO_DUE_ITEM_NF_COMPL", item, "sqlProcesso_DUE_Item_NF_Compl", doItem, "COD_DUE_ITEM_NF_COMPL");
    visoesDue(dm).cdsProcesso_DUE_Item_Drawback =
        nivel("PROCESSO_DUE_ITEM_DRAWBACK", item, "sqlProcesso_DUE_Item_Drawback", doItem, "COD_DRAWBACK");
    visoesDue(dm).cdsProcesso_DUE_Item_LPCO = nivel("PROCESSO_DUE_ITEM_LPCO", item, "sqlProcesso_DUE_Item_LPCO", doItem, "COD_LPCO");
    visoesDue(dm).cdsProcesso_DUE_Item_Doc_Imp =
        nivel("PROCESSO_DUE_ITEM_DOC_IMP", item, "sqlProcesso_DUE_Item_Doc_Imp", doItem, "COD_DOC_IMP");
    visoesDue(dm).cdsProcesso_DUE_Item_Doc_Exp =
        nivel("PROCESSO_DUE_ITEM_DOC_EXP", item, "sqlProcesso_DUE_Item_Doc_Exp", doItem, "COD_DOC_EXP");
    visoesDue(dm).cdsProcesso_DUE_Item_Exp_Temp =
        nivel("PROCESSO_DUE_ITEM_EXP_TEMP", item, "sqlProcesso_DUE_Item_Exp_Temp", doItem, "COD_EXP_TEMP");
    visoesDue(dm).cdsProcesso_DUE_Item_Atributo =
        nivel("PROCESSO_DUE_ITEM_ATRIBUTO", item, "sqlProcesso_DUE_Item_Atributo", doItem, "COD_ITEM_ATRIBUTO");
    visoesDue(dm).cdsProcesso_DUE_Acompanhamento =
        nivel("PROCESSO_DUE_ACOMPANHAMENTO", due, "sqlProcesso_DUE_Acompanhamento",
              {{s("PROCESSO"), s("COD_PROCESSO")}, {s("DUE"), s("COD_DUE")}}, "COD_ACOMPANHAMENTO");
    visoesDue(dm).cdsProcesso_DUE_Evento =
        nivel("PROCESSO_DUE_EVENTO", visoesDue(dm).cdsProcesso_DUE_Acompanhamento, "sqlProcesso_DUE_Evento",
              {{s("PROCESSO"), s("PROCESSO")}, {s("DUE"), s("DUE")}, {s("ACOMPANHAMENTO"), s("COD_ACOMPANHAMENTO")}},
              "COD_EVENTO");

    // The total is taken around the write up the tree (see totalNfRef), so
    // it takes the level's place rather than following it.
    visoesDue(dm).cdsProcesso_DUE_Item_NF_Ref->afterPost = &totalNfRef;
    visoesDue(dm).cdsProcesso_DUE_Item_NF_Ref->afterDelete = &totalNfRef;

    // The declarant's number: the exporter's CNPJ followed by its CPF, so an
    // exporter registered by CPF gets its number too.
    due->setLookupSource(s("DECLARANTE_CNPJ_CADASTRO"), dm.cdsExportador);
    due->setLookupSource(s("DECLARANTE_CPF_CADASTRO"), dm.cdsExportador);
    due->setCalculation(s("DECLARANTE_CNPJ"), [](const CachedView &v, const db::Row &r) -> QVariant {
        const QString n = v.rowValue(r, v.fieldIndex(QStringLiteral("DECLARANTE_CNPJ_CADASTRO"))).toString().trimmed()
                          + v.rowValue(r, v.fieldIndex(QStringLiteral("DECLARANTE_CPF_CADASTRO"))).toString().trimmed();
        return n.isEmpty() ? QVariant() : QVariant(n);
    });
    due->setLookupSource(s("MOEDA_DESC"), dm.cdsMoeda);
    item->setLookupSource(s("NFE_NCM_DESC"), dm.cdsNCM);
    for (const char *campo : {"ME_COMERCIALIZACAO_DESC", "ME_COMERCIALIZACAO_SIGLA", "NCM_UNIDADE_MEDIDA_SIGLA",
                              "NCM_UNIDADE_MEDIDA_DESC"})
        item->setLookupSource(s(campo), dm.cdsUnidadeNCM);

    // The commission is stored with every post of an item, so the window and
    // the period report show the same value; while the item is edited it
    // follows the value and the percentage as they are typed.
    item->beforePost.add(&atualizarComissao);
    QObject::connect(item, &CachedView::rowChanged, &dm, [item] {
        if (item->state() == State::Editing || item->state() == State::Inserting)
            atualizarComissao(*item);
    });

    // Templates, read by REFERENCIA or CLIENTE (parameters of the same names).
    visoesDue(dm).cdsPadrao_DUE = dm.criarVisao(s("PADRAO_DUE"), s("select * from PADRAO_DUE where REFERENCIA = :REFERENCIA or "
                                                         "CLIENTE = :CLIENTE order by COD_PADRAO_DUE"));
    dm.carimbarAlteracao(visoesDue(dm).cdsPadrao_DUE);
    dm.chaveAoGravarNovo(visoesDue(dm).cdsPadrao_DUE, s("COD_PADRAO_DUE"));
    visoesDue(dm).cdsPadrao_DUE->onNewRecord.add(
        [&dm](CachedView &v) { v.setValue(QStringLiteral("CRIACAO"), dm.relogio().stamp()); });
    dm.gravarAoExcluir(visoesDue(dm).cdsPadrao_DUE);

    // The DU-E code lists.
    const struct {
        db::CachedView *VisoesDue::*visao;
        const char *tabela;
    } listas[] = {
        {&VisoesDue::cdsFormaExportacao, "TB_FORMA_EXPORTACAO"},
        {&VisoesDue::cdsSituacaoEspeciais, "TB_SITUACAO_ESPECIAL"},
        {&VisoesDue::cdsViaEspecialTransporte, "TB_VIA_ESPECIAL_TRANSPORTE"},
        {&VisoesDue::cdsPrioridadeCarga, "TB_PRIORIDADE_CARGA"},
        {&VisoesDue::cdsMotivoDispensaNF, "TB_MOTIVO_DISPENSA_NF"},
        {&VisoesDue::cdsOperacaoPosteriori, "TB_OPERACAO_POSTERIORI"},
        {&VisoesDue::cdsOperacaoEmbAntecipado, "TB_OPERACAO_EMB_ANTECIPADO"},
        {&VisoesDue::cdsOperacaoSitEspeciais, "TB_OPERACAO_SIT_ESPECIAIS"},
        {&VisoesDue::cdsTipoDocumentoFiscal, "TB_TIPO_DOCUMENTO_FISCAL"},
    };
    for (const auto &l : listas) {
        CachedView *v = dm.criarVisao(s(l.tabela), QStringLiteral("select * from ") + s(l.tabela));
        dm.gravarAoExcluir(v);
        visoesDue(dm).*l.visao = v;
    }

    // Opened at start in the data module's order, each after the view it
    // follows there.
    dm.abrirNoInicioDepois(dm.cdsConfigUsuarios,
                           {visoesDue(dm).cdsFormaExportacao, visoesDue(dm).cdsSituacaoEspeciais, visoesDue(dm).cdsViaEspecialTransporte,
                            visoesDue(dm).cdsPrioridadeCarga, visoesDue(dm).cdsMotivoDispensaNF, visoesDue(dm).cdsOperacaoPosteriori,
                            visoesDue(dm).cdsOperacaoEmbAntecipado, visoesDue(dm).cdsOperacaoSitEspeciais});
    dm.abrirNoInicioDepois(dm.cdsNCM_Destaque, {visoesDue(dm).cdsTipoDocumentoFiscal});
}

} // namespace vestra::due
