// The data module's DU-E views: the tree below the process, the templates,
// the DU-E code lists and the NCM attribute and destaque tables.

#include "app/core/TDM.h"

namespace vestra {

using db::CachedView;
using State = CachedView::State;
using Vinculo = QList<QPair<QString, QString>>; // (child column, parent column)

namespace {

const QString kCriacao = QStringLiteral("CRIACAO");
const QString kAlteracao = QStringLiteral("ALTERACAO");

// After a post or a delete in the tree: the parent row is posted in turn when
// it has changes of its own (its own after-post goes on upward), or goes back
// to browsing when it was put into editing only for this row, so that a post
// writes the rows that changed and not their parents' stamps. The top of the
// tree writes back.
void gravarAcima(CachedView &v)
{
    CachedView *pai = v.master();
    if (!pai) {
        if (v.hasPendingChanges())
            v.applyUpdates();
        return;
    }
    if (pai->state() == State::Inserting || (pai->state() == State::Editing && pai->isModified())) {
        pai->post();
        return;
    }
    if (pai->state() == State::Editing)
        pai->cancel();
    gravarAcima(*pai);
}

// The agent's commission: a share of the value at the place of shipment,
// nothing without a positive percentage.
double comissaoAgente(const QVariant &valorLe, const QVariant &percentual)
{
    const double p = percentual.toDouble();
    return p > 0 ? valorLe.toDouble() * p / 100.0 : 0.0;
}

void atualizarComissao(CachedView &item)
{
    const double valor =
        comissaoAgente(item.value(QStringLiteral("VALOR_LE")), item.value(QStringLiteral("COMISSAO_AGENTE_PERCENTUAL")));
    item.setValue(QStringLiteral("COMISSAO_AGENTE_VALOR"), valor); // no change when it already holds it
}

// The item's NFREF_TOTAL_QTDE is the sum of its referenced NF-e rows'
// quantities, recomputed after every post and delete of such a row. Outside
// a batch the row first reaches the database and the sum is taken there in
// one statement, so rows another workstation wrote count as well and the
// item's row is read back without a change of ours to collide with theirs;
// in a batch (imports) the sum is that of the rows held, written with the
// batch.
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

QString sqlFilhos(const QString &tabela, const Vinculo &vinculo, const QString &chave)
{
    QStringList onde, ordem;
    for (const auto &[filho, pai] : vinculo) {
        onde << QStringLiteral("%1 = :%2").arg(filho, pai);
        ordem << filho;
    }
    ordem << chave;
    return QStringLiteral("select * from %1 where %2 order by %3 ASC")
        .arg(tabela, onde.join(QStringLiteral(" and ")), ordem.join(QStringLiteral(", ")));
}

// The table's rows of a whole process, in the order of the full key, so that
// each parent's rows come in the order sqlFilhos gives them. The first link
// column of every table of the tree holds the process's code.
QString sqlArvore(const QString &tabela, const Vinculo &vinculo, const QString &chave)
{
    QStringList ordem;
    for (const auto &par : vinculo)
        ordem << par.first;
    ordem << chave;
    return QStringLiteral("select * from %1 where %2 = :COD_PROCESSO order by %3 ASC")
        .arg(tabela, vinculo.first().first, ordem.join(QStringLiteral(", ")));
}

} // namespace

void TDM::chaveNova(CachedView &v, const QStringList &escopo)
{
    if (!m_sequenciaChaves) {
        v.assignKey();
        return;
    }
    QString pai = QString::number(quintptr(&v));
    for (const QString &c : escopo)
        pai += u'|' + v.value(c).toString();
    const auto proxima = m_sequenciaChaves->constFind(pai);
    if (proxima == m_sequenciaChaves->cend()) {
        v.assignKey();
        m_sequenciaChaves->insert(pai, v.value(v.keyField()).toInt() + 1);
        return;
    }
    // What assignKey would give: the rows of this parent waiting in the batch
    // are the ones this sequence numbered, the last holding *proxima - 1.
    const int chave = *proxima;
    v.setValue(v.keyField(), chave);
    v.currentRow()->generatedKey = chave;
    m_sequenciaChaves->insert(pai, chave + 1);
}

void TDM::criarVisoesDUE()
{
    auto s = [](const char *texto) { return QString::fromLatin1(texto); };

    // One level of the tree: each parent's rows in key order, read for the
    // whole process at once and again per parent on a refresh; a new row takes the parent's key columns and its own
    // key (counted within the parent) and CRIACAO when first posted;
    // ALTERACAO at every post.
    auto nivel = [&](const char *tabela, CachedView *pai, const char *campoAninhado, Vinculo vinculo,
                     const char *chave) {
        const QString campoChave = s(chave);
        CachedView *v = criar(s(tabela), sqlFilhos(s(tabela), vinculo, campoChave));
        v->setMaster(pai, s(campoAninhado), vinculo);
        // A process is read with one statement per table of its tree, not
        // one per parent row.
        v->setTreeSql(sqlArvore(s(tabela), vinculo, campoChave));
        QStringList escopo;
        for (const auto &par : std::as_const(vinculo))
            escopo << par.first;
        v->setKeyRule(campoChave, escopo);
        v->beforePost = [this, vinculo, escopo](CachedView &view) {
            if (view.state() == State::Inserting) {
                CachedView &mestre = *view.master();
                // A parent still being inserted gets its own key first.
                if (mestre.state() == State::Inserting)
                    mestre.post();
                const db::RowPtr linhaPai = view.currentRow()->master.lock();
                if (!linhaPai)
                    throw db::DbError(QStringLiteral("%1: não há registro principal para este detalhe.").arg(view.name()));
                for (const auto &[filho, campoPai] : vinculo)
                    view.setValue(filho, mestre.rowValue(*linhaPai, mestre.fieldIndex(campoPai)));
                chaveNova(view, escopo);
                view.setValue(kCriacao, m_clock.stamp());
            }
            view.setValue(kAlteracao, m_clock.stamp());
        };
        v->afterPost = &gravarAcima;
        v->afterDelete = &gravarAcima;
        return v;
    };

    const Vinculo daDue{{s("COD_PROCESSO"), s("COD_PROCESSO")}, {s("COD_PROCESSO_DUE"), s("COD_DUE")}};
    const Vinculo doItem{{s("COD_PROCESSO"), s("COD_PROCESSO")},
                         {s("COD_PROCESSO_DUE"), s("COD_PROCESSO_DUE")},
                         {s("COD_PROCESSO_DUE_ITEM"), s("COD_DUE_ITEM")}};

    cdsProcesso_DUE = nivel("PROCESSO_DUE", cdsProcesso, "sqlProcesso_DUE", {{s("COD_PROCESSO"), s("COD_PROCESSO")}},
                            "COD_DUE");
    cdsProcesso_DUE_Item = nivel("PROCESSO_DUE_ITEM", cdsProcesso_DUE, "sqlProcesso_DUE_Item", daDue, "COD_DUE_ITEM");
    cdsProcesso_DUE_Capa_Item =
        nivel("PROCESSO_DUE_CAPA_ITEM", cdsProcesso_DUE, "sqlProcesso_DUE_Capa_Item", daDue, "COD_DUE_CAPA_ITEM");
    cdsProcesso_DUE_Item_NF_Ref = nivel("PROCESSO_DUE_ITEM_NF_REF", cdsProcesso_DUE_Item, "sqlProcesso_DUE_Item_NF_Ref",
                                        doItem, "COD_DUE_ITEM_NF_REF");
    cdsProcesso_DUE_Item_NF_Compl = nivel("PROCESSO_DUE_ITEM_NF_COMPL", cdsProcesso_DUE_Item,
                                          "sqlProcesso_DUE_Item_NF_Compl", doItem, "COD_DUE_ITEM_NF_COMPL");
    cdsProcesso_DUE_Item_Drawback = nivel("PROCESSO_DUE_ITEM_DRAWBACK", cdsProcesso_DUE_Item,
                                          "sqlProcesso_DUE_Item_Drawback", doItem, "COD_DRAWBACK");
    cdsProcesso_DUE_Item_LPCO =
        nivel("PROCESSO_DUE_ITEM_LPCO", cdsProcesso_DUE_Item, "sqlProcesso_DUE_Item_LPCO", doItem, "COD_LPCO");
    cdsProcesso_DUE_Item_Doc_Imp =
        nivel("PROCESSO_DUE_ITEM_DOC_IMP", cdsProcesso_DUE_Item, "sqlProcesso_DUE_Item_Doc_Imp", doItem, "COD_DOC_IMP");
    cdsProcesso_DUE_Item_Doc_Exp =
        nivel("PROCESSO_DUE_ITEM_DOC_EXP", cdsProcesso_DUE_Item, "sqlProcesso_DUE_Item_Doc_Exp", doItem, "COD_DOC_EXP");
    cdsProcesso_DUE_Item_Exp_Temp = nivel("PROCESSO_DUE_ITEM_EXP_TEMP", cdsProcesso_DUE_Item,
                                          "sqlProcesso_DUE_Item_Exp_Temp", doItem, "COD_EXP_TEMP");
    cdsProcesso_DUE_Item_Atributo = nivel("PROCESSO_DUE_ITEM_ATRIBUTO", cdsProcesso_DUE_Item,
                                          "sqlProcesso_DUE_Item_Atributo", doItem, "COD_ITEM_ATRIBUTO");
    cdsProcesso_DUE_Acompanhamento =
        nivel("PROCESSO_DUE_ACOMPANHAMENTO", cdsProcesso_DUE, "sqlProcesso_DUE_Acompanhamento",
              {{s("PROCESSO"), s("COD_PROCESSO")}, {s("DUE"), s("COD_DUE")}}, "COD_ACOMPANHAMENTO");
    cdsProcesso_DUE_Evento =
        nivel("PROCESSO_DUE_EVENTO", cdsProcesso_DUE_Acompanhamento, "sqlProcesso_DUE_Evento",
              {{s("PROCESSO"), s("PROCESSO")}, {s("DUE"), s("DUE")}, {s("ACOMPANHAMENTO"), s("COD_ACOMPANHAMENTO")}},
              "COD_EVENTO");

    cdsProcesso_DUE_Item_NF_Ref->afterPost = &totalNfRef;
    cdsProcesso_DUE_Item_NF_Ref->afterDelete = &totalNfRef;

    cdsProcesso_DUE->setLookupSource(s("DECLARANTE_CNPJ_CADASTRO"), cdsExportador);
    cdsProcesso_DUE->setLookupSource(s("DECLARANTE_CPF_CADASTRO"), cdsExportador);
    cdsProcesso_DUE->setCalculation(s("DECLARANTE_CNPJ"), [](const CachedView &v, const db::Row &r) -> QVariant {
        const QString n = v.rowValue(r, v.fieldIndex(QStringLiteral("DECLARANTE_CNPJ_CADASTRO"))).toString().trimmed()
                          + v.rowValue(r, v.fieldIndex(QStringLiteral("DECLARANTE_CPF_CADASTRO"))).toString().trimmed();
        return n.isEmpty() ? QVariant() : QVariant(n);
    });
    cdsProcesso_DUE->setLookupSource(s("MOEDA_DESC"), cdsMoeda);
    cdsProcesso_DUE_Item->setLookupSource(s("NFE_NCM_DESC"), cdsNCM);
    for (const char *campo : {"ME_COMERCIALIZACAO_DESC", "ME_COMERCIALIZACAO_SIGLA", "NCM_UNIDADE_MEDIDA_SIGLA",
                              "NCM_UNIDADE_MEDIDA_DESC"})
        cdsProcesso_DUE_Item->setLookupSource(s(campo), cdsUnidadeNCM);

    // The commission is stored with every post of an item, so the window and
    // the period report show the same value; while the item is edited it
    // follows the value and the percentage as they are typed.
    auto regrasNivel = cdsProcesso_DUE_Item->beforePost;
    cdsProcesso_DUE_Item->beforePost = [regrasNivel](CachedView &item) {
        regrasNivel(item);
        atualizarComissao(item);
    };
    CachedView *item = cdsProcesso_DUE_Item;
    connect(item, &CachedView::rowChanged, this, [item] {
        if (item->state() == State::Editing || item->state() == State::Inserting)
            atualizarComissao(*item);
    });

    cdsPadrao_DUE = criar(s("PADRAO_DUE"), s("select * from PADRAO_DUE where REFERENCIA = :REFERENCIA or "
                                             "CLIENTE = :CLIENTE order by COD_PADRAO_DUE"));
    carimbarAlteracao(cdsPadrao_DUE);
    chaveAoGravarNovo(cdsPadrao_DUE, s("COD_PADRAO_DUE"));
    cdsPadrao_DUE->onNewRecord = [this](CachedView &v) { v.setValue(kCriacao, m_clock.stamp()); };
    gravarAoExcluir(cdsPadrao_DUE);

    cdsFormaExportacao = criar(s("TB_FORMA_EXPORTACAO"), s("select * from TB_FORMA_EXPORTACAO"));
    cdsSituacaoEspeciais = criar(s("TB_SITUACAO_ESPECIAL"), s("select * from TB_SITUACAO_ESPECIAL"));
    cdsViaEspecialTransporte = criar(s("TB_VIA_ESPECIAL_TRANSPORTE"), s("select * from TB_VIA_ESPECIAL_TRANSPORTE"));
    cdsPrioridadeCarga = criar(s("TB_PRIORIDADE_CARGA"), s("select * from TB_PRIORIDADE_CARGA"));
    cdsMotivoDispensaNF = criar(s("TB_MOTIVO_DISPENSA_NF"), s("select * from TB_MOTIVO_DISPENSA_NF"));
    cdsOperacaoPosteriori = criar(s("TB_OPERACAO_POSTERIORI"), s("select * from TB_OPERACAO_POSTERIORI"));
    cdsOperacaoEmbAntecipado = criar(s("TB_OPERACAO_EMB_ANTECIPADO"), s("select * from TB_OPERACAO_EMB_ANTECIPADO"));
    cdsOperacaoSitEspeciais = criar(s("TB_OPERACAO_SIT_ESPECIAIS"), s("select * from TB_OPERACAO_SIT_ESPECIAIS"));
    cdsTipoDocumentoFiscal = criar(s("TB_TIPO_DOCUMENTO_FISCAL"), s("select * from TB_TIPO_DOCUMENTO_FISCAL"));
    cdsNCM_Atributo = criar(s("TB_NCM_ATRIBUTO"), s("select * from TB_NCM_ATRIBUTO"));
    cdsNCM_Destaque = criar(s("TB_NCM_DESTAQUE"), s("select * from TB_NCM_DESTAQUE"));
    for (CachedView *v : {cdsFormaExportacao, cdsSituacaoEspeciais, cdsViaEspecialTransporte, cdsPrioridadeCarga,
                          cdsMotivoDispensaNF, cdsOperacaoPosteriori, cdsOperacaoEmbAntecipado, cdsOperacaoSitEspeciais,
                          cdsTipoDocumentoFiscal, cdsNCM_Atributo, cdsNCM_Destaque})
        gravarAoExcluir(v);
    chaveAoInserir(cdsNCM_Atributo, s("CODIGO"));
    chaveAoInserir(cdsNCM_Destaque, s("CODIGO"));

    // Opened at start in the data module's order, each after the view it
    // follows there.
    auto depois = [this](CachedView *anterior, std::initializer_list<CachedView *> visoes) {
        qsizetype i = m_iniciais.indexOf(anterior) + 1;
        if (i == 0)
            i = m_iniciais.size();
        for (CachedView *v : visoes)
            m_iniciais.insert(i++, v);
    };
    depois(cdsConfigUsuarios, {cdsFormaExportacao, cdsSituacaoEspeciais, cdsViaEspecialTransporte, cdsPrioridadeCarga,
                               cdsMotivoDispensaNF, cdsOperacaoPosteriori, cdsOperacaoEmbAntecipado,
                               cdsOperacaoSitEspeciais});
    depois(cdsUsuarioPermissao, {cdsNCM_Atributo, cdsNCM_Destaque, cdsTipoDocumentoFiscal});
}

} // namespace vestra
