/*
 * Runs the NF-e commands of the DU-E window in three stages. Each entry point checks that a DU-E
 * row is open and reads its inputs. It then passes a snapshot of the DU-E (retratoDueNFe) and of
 * the registers (cadastrosNFe) to a planner, which returns a PlanoNFe without writing anything.
 * concluir applies the plan through aplicarPlanoNFe, reports the warnings and opens register
 * windows for the new exporters and importers. Register rows are written first; the DU-E tree
 * follows inside one batch of its root view, which is discarded whole when any step throws.
 */
#include "due/core/ComandosNFe.h"

#include "app/core/TDM.h"
#include "platform/prompts/Prompts.h"
#include "due/core/VisoesDue.h"

namespace vestra::due {

using db::CachedView;
using State = CachedView::State;

namespace {

QVariant valorLinha(const CachedView &v, const db::Row &row, const char *campo)
{
    // Reads a field of a raw row by name without moving the view's current row.
    return v.rowValue(row, v.fieldIndex(QString::fromLatin1(campo)));
}

QString textoLinha(const CachedView &v, const db::Row &row, const char *campo)
{
    const QVariant x = valorLinha(v, row, campo);
    // Null becomes an empty string; any other value is returned as trimmed text.
    return x.isNull() ? QString() : x.toString().trimmed();
}

std::optional<int> inteiroLinha(const CachedView &v, const db::Row &row, const char *campo)
{
    const QVariant x = valorLinha(v, row, campo);
    // Null or invalid becomes no value rather than 0, so a missing code can be told apart from
    // code 0.
    if (!x.isValid() || x.isNull())
        return std::nullopt;
    return x.toInt();
}

void abrir(CachedView *v)
{
    // Null pointers and views that are already open are left alone.
    if (v && !v->isOpen())
        v->open();
}

bool temDue(TDM &dm)
{
    // True only when the DU-E view exists, is open and has at least one row; every command returns
    // early otherwise.
    return visoesDue(dm).cdsProcesso_DUE && visoesDue(dm).cdsProcesso_DUE->isOpen() && !visoesDue(dm).cdsProcesso_DUE->isEmpty();
}

// Text cut to the column's size: names and descriptions of an NF-e may be
// longer than the register's columns.
QVariant ajustado(const CachedView &v, const QString &coluna, const QVariant &valor)
{
    const int f = v.fieldIndex(coluna);
    // An unknown column throws DbError naming the view and the column.
    if (f < 0)
        throw db::DbError(QStringLiteral("%1: coluna desconhecida %2").arg(v.name(), coluna));
    const db::FieldDef &d = v.fields()[f];
    // Only text columns with a declared size and string values are cut: a 75-character name in a
    // 60-wide column keeps its first 60 characters, while numbers and dates pass unchanged.
    if ((d.type == db::FieldType::Text || d.type == db::FieldType::FixedText) && d.size > 0
        && valor.typeId() == QMetaType::QString && valor.toString().size() > d.size)
        return valor.toString().left(d.size);
    return valor;
}

void preencher(CachedView &v, const ColunasNFe &linha, const QString &chave = {},
               const std::function<QVariant(const QString &, const QVariant &)> &traduzir = {})
{
    for (const auto &[coluna, valor] : linha) {
        // The key column is skipped so that the view assigns the code; the value the plan puts
        // there is only used by aplicarPlanoNFe for mapping.
        if (coluna == chave)
            continue;
        // Translation happens before the cut, so translated values are fitted to the column too.
        v.setValue(coluna, ajustado(v, coluna, traduzir ? traduzir(coluna, valor) : valor));
    }
}

// A new register row; the view gives its key (on insert or on post).
int gravarCadastro(CachedView &v, const QString &chave, const ColunasNFe &linha)
{
    v.append();
    preencher(v, linha, chave);
    v.post();
    // The key is read after the post, so a key assigned on post is also seen.
    return v.value(chave).toInt();
}

double somaNfRef(CachedView &nfRef)
{
    double s = 0;
    const int f = nfRef.fieldIndex(QStringLiteral("QTDE_MED_ESTATISTICA"));
    // Deleted rows still held by the view are skipped.
    for (const db::RowPtr &r : nfRef.allRows())
        if (!r->deleted)
            s += nfRef.rowValue(*r, f).toDouble();
    return s;
}

// The item's NFREF_TOTAL_QTDE: the sum of its referenced-NF rows.
void totalizarNfRef(TDM &dm)
{
    CachedView &item = *visoesDue(dm).cdsProcesso_DUE_Item;
    const double soma = somaNfRef(*visoesDue(dm).cdsProcesso_DUE_Item_NF_Ref);
    // When the value is already equal and not null, no edit is made and the item is not marked as
    // changed.
    if (item.value(QStringLiteral("NFREF_TOTAL_QTDE")).toDouble() == soma
        && !item.isNull(QStringLiteral("NFREF_TOTAL_QTDE")))
        return;
    // An edit is started only from browsing; an item still being inserted or edited takes the
    // value directly.
    if (item.state() == State::Browsing)
        item.edit();
    item.setValue(QStringLiteral("NFREF_TOTAL_QTDE"), soma);
    item.post();
}

bool localizarItem(TDM &dm, int codDueItem)
{
    return visoesDue(dm).cdsProcesso_DUE_Item->locate(QStringLiteral("COD_DUE_ITEM"), codDueItem);
}

struct Ambiente {
    // Declared before ambiente so that it already exists when ambiente is given its pointer.
    std::unique_ptr<Progresso> progresso;
    AmbienteNFe ambiente;
    Ambiente(ContextoNFe &ctx, const QString &texto, int maximo)
        : progresso(maximo > 0 ? ctx.prompts.progresso(texto, maximo) : nullptr),
          ambiente{ctx.prompts, ctx.dm.relogio(), ctx.sorteio, ctx.escolherAtributo, progresso.get()}
    {
    }
    // Closes the progress on every exit from the command, exceptions included.
    ~Ambiente()
    {
        if (progresso)
            progresso->fechar();
    }
};

// Applies the plan unless the command was cancelled (or made nothing), shows
// what the user should check, and opens the register windows for what it
// added, each on its own new row.
ResultadoNFe concluir(ContextoNFe &ctx, PlanoNFe plano, bool aplicarCancelado = false)
{
    ResultadoNFe r;
    r.plano = std::move(plano);
    // An empty plan, or a cancelled one unless aplicarCancelado is set, is returned with gravado
    // false and nothing written.
    if (r.plano.vazio() || (r.plano.cancelado && !aplicarCancelado))
        return r;
    aplicarPlanoNFe(ctx.dm, r.plano, &r);
    r.gravado = true;
    if (!r.plano.avisos.isEmpty()) {
        // The warnings follow the item count as "\r- " lines; the text is shown once and also
        // recorded in perguntas with the "Resumo da importação|" prefix.
        const QString texto = QStringLiteral("%1 item(ns) importado(s). Verifique:\r- ").arg(r.plano.itens.size())
                              + r.plano.avisos.join(QStringLiteral("\r- "));
        r.plano.perguntas << QStringLiteral("Resumo da importação|") + texto;
        ctx.prompts.mensagem(Icone::Aviso, QStringLiteral("Resumo da importação"), texto);
    }
    auto completar = [](CachedView *v, const QString &chave, const QVector<int> &codigos,
                        const std::function<void(int)> &abrir) {
        // Without a callback or a view, nothing is opened.
        if (!abrir || !v)
            return;
        for (int c : codigos) {
            // The register window shows the view's current row.
            v->locate(chave, c);
            abrir(c);
        }
    };
    // Exporters come first, then importers, each window opened in the order its code was created;
    // new units get no window.
    completar(ctx.dm.cdsExportador, QStringLiteral("CODIGO_EXPORTADOR"), r.exportadoresNovos, ctx.completarExportador);
    completar(ctx.dm.cdsImportador, QStringLiteral("CODIGO_IMPORTADOR"), r.importadoresNovos, ctx.completarImportador);
    return r;
}

} // namespace

RetratoDueNFe retratoDueNFe(TDM &dm)
{
    RetratoDueNFe r;
    CachedView &due = *visoesDue(dm).cdsProcesso_DUE;
    // A null column gives no value rather than 0.
    auto opcional = [&](const char *campo) -> std::optional<int> {
        const QString c = QString::fromLatin1(campo);
        return due.isNull(c) ? std::nullopt : std::optional(due.value(c).toInt());
    };
    r.declarante = opcional("DECLARANTE");
    r.declaranteCnpj = due.text(QStringLiteral("DECLARANTE_CNPJ")).trimmed();
    r.importador = opcional("IMPORTADOR");
    r.moeda = opcional("MOEDA");
    r.totalLe = due.value(QStringLiteral("TOTAL_LE")).toDouble();
    r.totalCv = due.value(QStringLiteral("TOTAL_CV")).toDouble();
    if (!due.isNull(QStringLiteral("TAXA")))
        r.taxa = due.value(QStringLiteral("TAXA")).toDouble();

    CachedView &capa = *visoesDue(dm).cdsProcesso_DUE_Capa_Item;
    // capaItem stays unset when the DU-E has no cover-item row; otherwise only its non-null
    // columns are copied.
    if (!capa.isEmpty()) {
        ColunasNFe c;
        for (const char *campo :
             {"ENQUADRAMENTO_1", "ENQUADRAMENTO_2", "ENQUADRAMENTO_3", "ENQUADRAMENTO_4", "PRIORIDADE_CARGA",
              "PRIORIDADE_CARGA_DATA", "PRIORIDADE_CARGA_DESC", "CONDICAO_VENDA", "COMISSAO_AGENTE_PERCENTUAL",
              "TIPO_DECLARACAO", "PAIS_DESTINO"}) {
            const QString col = QString::fromLatin1(campo);
            if (!capa.isNull(col))
                definirColuna(c, col, capa.value(col));
        }
        r.capaItem = c;
    }

    CachedView &item = *visoesDue(dm).cdsProcesso_DUE_Item;
    CachedView &nfRef = *visoesDue(dm).cdsProcesso_DUE_Item_NF_Ref;
    // The current item is remembered because the loop moves the cursor through every item.
    const int atual = item.currentIndex();
    for (int i = 0; i < item.recordCount(); ++i) {
        item.setCurrentIndex(i);
        ItemExistente e;
        e.codDueItem = item.value(QStringLiteral("COD_DUE_ITEM")).toInt();
        e.produto = item.text(QStringLiteral("PRODUTO")).trimmed();
        e.infAdProduto = item.text(QStringLiteral("NFE_INFOADPRODUTO")).trimmed();
        e.chaveNFe = item.text(QStringLiteral("CHAVE_NFE")).trimmed();
        e.exportadorCnpj = item.text(QStringLiteral("NFE_EXPORTADOR_CNPJ")).trimmed();
        e.quantidadeMe = item.value(QStringLiteral("QUANTIDADE_ME")).toDouble();
        e.unidadeEstatistica = item.text(QStringLiteral("NCM_UNIDADE_MEDIDA_DESC")).trimmed();
        // The referenced-NF rows are read while this item is the current row, once per item.
        for (const db::RowPtr &row : nfRef.allRows()) {
            if (row->deleted)
                continue;
            NfRefExistente n;
            n.codigo = valorLinha(nfRef, *row, "COD_DUE_ITEM_NF_REF").toInt();
            n.chave = textoLinha(nfRef, *row, "CHAVE");
            n.item = inteiroLinha(nfRef, *row, "ITEM");
            e.nfRefs.push_back(n);
        }
        r.itens.push_back(e);
    }
    // Restores the previous row when it is still in range; itemAtual is -1 for an empty item view.
    if (atual >= 0 && atual < item.recordCount())
        item.setCurrentIndex(atual);
    r.itemAtual = item.isEmpty() ? -1 : item.currentIndex();
    return r;
}

CadastrosNFe cadastrosNFe(TDM &dm)
{
    CadastrosNFe c;
    // Closed register views are opened first so that their rows can be read.
    for (CachedView *v : {dm.cdsExportador, dm.cdsImportador, dm.cdsNCM, dm.cdsUnidadeNCM, dm.cdsNCM_Atributo, dm.cdsUF})
        abrir(v);
    const CachedView &exp = *dm.cdsExportador;
    for (const db::RowPtr &r : exp.allRows())
        if (!r->deleted)
            c.exportadores.push_back({valorLinha(exp, *r, "CODIGO_EXPORTADOR").toInt(), textoLinha(exp, *r, "CNPJ"),
                                      textoLinha(exp, *r, "CPF"), textoLinha(exp, *r, "NOME_RESUMIDO")});
    const CachedView &imp = *dm.cdsImportador;
    for (const db::RowPtr &r : imp.allRows())
        if (!r->deleted)
            c.importadores.push_back({valorLinha(imp, *r, "CODIGO_IMPORTADOR").toInt(), textoLinha(imp, *r, "NOME"),
                                      textoLinha(imp, *r, "NOME_RESUMIDO")});
    const CachedView &ncm = *dm.cdsNCM;
    for (const db::RowPtr &r : ncm.allRows())
        if (!r->deleted) {
            const QString codigo = textoLinha(ncm, *r, "NCM");
            // When two NCM rows share a code, the first one read is kept.
            if (!c.ncms.contains(codigo))
                c.ncms.insert(codigo, {valorLinha(ncm, *r, "CODIGO").toInt(), inteiroLinha(ncm, *r, "UNIDADE_MEDIDA")});
        }
    const CachedView &un = *dm.cdsUnidadeNCM;
    for (const db::RowPtr &r : un.allRows())
        if (!r->deleted)
            c.unidades.push_back({valorLinha(un, *r, "CODIGO").toInt(), textoLinha(un, *r, "SIGLA"),
                                  textoLinha(un, *r, "DESCRICAO")});
    // Units are ordered by code, whatever the view's order.
    std::sort(c.unidades.begin(), c.unidades.end(), [](const auto &a, const auto &b) { return a.codigo < b.codigo; });
    const CachedView &at = *dm.cdsNCM_Atributo;
    for (const db::RowPtr &r : at.allRows())
        if (!r->deleted) {
            AtributoNcm a;
            a.codigo = valorLinha(at, *r, "CODIGO").toInt();
            a.ncm = textoLinha(at, *r, "NCM");
            a.codAtt = textoLinha(at, *r, "COD_ATT");
            a.atributo = textoLinha(at, *r, "ATRIBUTO");
            a.descricao = textoLinha(at, *r, "DESCRICAO");
            a.obrigatorio = textoLinha(at, *r, "OBRIGATORIO");
            a.apresentacao = textoLinha(at, *r, "APRESENTACAO");
            a.qtdeMaxima = inteiroLinha(at, *r, "QTDE_MAXIMA");
            c.atributos.push_back(a);
        }
    const CachedView &uf = *dm.cdsUF;
    for (const db::RowPtr &r : uf.allRows())
        if (!r->deleted)
            c.ufs.insert(textoLinha(uf, *r, "CODIGO").toUpper(), textoLinha(uf, *r, "CODIGO_UF"));
    return c;
}

QVector<NFe> lerArquivosNFe(const QStringList &arquivos, QString &erro)
{
    QVector<NFe> nfes;
    QStringList falhas;
    // Every file is tried: readable ones are returned, and each failure adds its message as one
    // line of erro.
    for (const QString &a : arquivos) {
        LeituraNFe l = lerArquivoNFe(a);
        if (l.nfe)
            nfes.push_back(std::move(*l.nfe));
        else
            falhas << l.erro;
    }
    erro = falhas.join(u'\n');
    return nfes;
}

void aplicarPlanoNFe(TDM &dm, PlanoNFe &plano, ResultadoNFe *resultado)
{
    // Register rows first: the DU-E refers to them by their codes.
    QHash<int, int> exportadores, importadores, unidades; // placeholder -> code
    // For each plan row: insert it, map the key the plan gave the row to the code the view
    // assigned, and optionally note the new code. Pending changes are applied once per register,
    // after all its rows.
    auto cadastrar = [](CachedView &v, const QString &chave, const QVector<ColunasNFe> &linhas, QHash<int, int> &mapa,
                        QVector<int> *novos) {
        if (linhas.isEmpty())
            return;
        for (const ColunasNFe &l : linhas) {
            const int codigo = gravarCadastro(v, chave, l);
            mapa.insert(colunaDe(l, chave).toInt(), codigo);
            if (novos)
                novos->push_back(codigo);
        }
        if (v.hasPendingChanges())
            v.applyUpdates();
    };
    cadastrar(*dm.cdsExportador, QStringLiteral("CODIGO_EXPORTADOR"), plano.exportadores, exportadores,
              resultado ? &resultado->exportadoresNovos : nullptr);
    cadastrar(*dm.cdsImportador, QStringLiteral("CODIGO_IMPORTADOR"), plano.importadores, importadores,
              resultado ? &resultado->importadoresNovos : nullptr);
    cadastrar(*dm.cdsUnidadeNCM, QStringLiteral("CODIGO"), plano.unidades, unidades,
              resultado ? &resultado->unidadesNovas : nullptr);
    // Non-negative values pass unchanged; a negative value in DECLARANTE, IMPORTADOR or
    // ME_COMERCIALIZACAO is looked up in the maps above. E.g. if the plan's exporter row had
    // CODIGO_EXPORTADOR -1 and the view gave it 57, DECLARANTE -1 is written as 57.
    auto traduzir = [&](const QString &coluna, const QVariant &valor) -> QVariant {
        const int v = valor.toInt();
        if (v >= 0)
            return valor;
        if (coluna == QLatin1String("DECLARANTE"))
            return exportadores.value(v);
        if (coluna == QLatin1String("IMPORTADOR"))
            return importadores.value(v);
        if (coluna == QLatin1String("ME_COMERCIALIZACAO"))
            return unidades.value(v);
        return valor;
    };

    CachedView &due = *visoesDue(dm).cdsProcesso_DUE;
    CachedView &item = *visoesDue(dm).cdsProcesso_DUE_Item;
    // The batch is opened on the root of the DU-E view, so one discard in the catch drops every
    // pending change made under that root.
    CachedView *topo = due.root();
    topo->beginBatch();
    // The key sequence lives across the writes below and is released before endBatch on both the
    // normal path and the failure path.
    std::optional<TDM::SequenciaChaves> sequencia(std::in_place, dm);
    try {
        // A pending edit of the DU-E row is posted even when the plan has no header columns.
        if (!plano.capa.isEmpty()) {
            if (due.state() == State::Browsing)
                due.edit();
            preencher(due, plano.capa, {}, traduzir);
            due.post();
        } else if (due.state() != State::Browsing) {
            due.post();
        }
        for (const ItemNovoNFe &novo : std::as_const(plano.itens)) {
            // Each item is posted first; its attributes, drawbacks and referenced NFs are then
            // appended while it is the current item, and NFREF_TOTAL_QTDE is recomputed when it
            // got referenced NFs.
            item.append();
            preencher(item, novo.colunas, {}, traduzir);
            item.post();
            auto filhos = [&](CachedView &v, const QVector<ColunasNFe> &linhas) {
                for (const ColunasNFe &l : linhas) {
                    v.append();
                    preencher(v, l);
                    v.post();
                }
            };
            filhos(*visoesDue(dm).cdsProcesso_DUE_Item_Atributo, novo.atributos);
            filhos(*visoesDue(dm).cdsProcesso_DUE_Item_Drawback, novo.drawbacks);
            filhos(*visoesDue(dm).cdsProcesso_DUE_Item_NF_Ref, novo.nfRefs);
            if (!novo.nfRefs.isEmpty())
                totalizarNfRef(dm);
        }
        CachedView &nfRef = *visoesDue(dm).cdsProcesso_DUE_Item_NF_Ref;
        for (const AlteracaoNfRef &a : std::as_const(plano.alteracoesNfRef)) {
            // Both rows are located again; a row removed since the snapshot throws, which undoes
            // the whole plan.
            if (!localizarItem(dm, a.codDueItem) || !nfRef.locate(QStringLiteral("COD_DUE_ITEM_NF_REF"), a.codNfRef))
                throw db::DbError(QStringLiteral("Item %1: a NF referenciada %2 não está mais na DU-E.")
                                      .arg(a.codDueItem)
                                      .arg(a.codNfRef));
            nfRef.edit();
            nfRef.setValue(QStringLiteral("ITEM"), a.item);
            nfRef.setValue(QStringLiteral("QTDE_MED_ESTATISTICA"), a.quantidade);
            nfRef.post();
            totalizarNfRef(dm);
        }
        for (const NfRefNova &n : std::as_const(plano.nfRefsNovas)) {
            if (!localizarItem(dm, n.codDueItem))
                throw db::DbError(QStringLiteral("O item %1 não está mais na DU-E.").arg(n.codDueItem));
            nfRef.append();
            preencher(nfRef, n.colunas);
            nfRef.post();
            totalizarNfRef(dm);
        }
    } catch (...) {
        // Nothing of a half-applied plan stays behind.
        for (CachedView *v : {visoesDue(dm).cdsProcesso_DUE_Item_NF_Ref, visoesDue(dm).cdsProcesso_DUE_Item_Drawback,
                              visoesDue(dm).cdsProcesso_DUE_Item_Atributo, &item, &due})
            if (v->state() == State::Editing || v->state() == State::Inserting)
                v->cancel();
        // Open edits are cancelled, child views first, before the pending changes are discarded;
        // the register rows applied before the batch are not part of this discard.
        sequencia.reset();
        topo->discardPendingChanges();
        topo->endBatch();
        throw;
    }
    sequencia.reset();
    topo->endBatch();
}

ResultadoNFe importarXmlNFe(ContextoNFe &ctx, const QStringList &arquivos)
{
    ResultadoNFe r;
    if (arquivos.isEmpty() || !temDue(ctx.dm))
        return r;
    // An unreadable file ends the whole import with the collected errors shown, even when other
    // files were read.
    const QVector<NFe> nfes = lerArquivosNFe(arquivos, r.erro);
    if (!r.erro.isEmpty()) {
        ctx.prompts.erro(r.erro);
        return r;
    }
    // The progress maximum is the total number of det items across all the NF-e read.
    int itens = 0;
    for (const NFe &n : nfes)
        itens += int(n.det.size());
    Ambiente a(ctx, QStringLiteral("Importando NF-e..."), itens);
    return concluir(ctx, planejarXmlNFe(nfes, retratoDueNFe(ctx.dm), cadastrosNFe(ctx.dm), a.ambiente));
}

ResultadoNFe importarChaveNFe(ContextoNFe &ctx, const QString &chaveDigitada, const ConsultaNFe &consulta)
{
    ResultadoNFe r;
    if (chaveDigitada.trimmed().isEmpty() || !temDue(ctx.dm))
        return r;
    // An empty result from chaveNFeLimpa means the key is not a 44-digit key.
    const QString chave = chaveNFeLimpa(chaveDigitada);
    if (chave.isEmpty()) {
        r.erro = QStringLiteral("A chave da NF-e deve ter 44 dígitos: ") + chaveDigitada;
        ctx.prompts.avisar(r.erro);
        return r;
    }
    // A missing query function counts as an empty reply.
    const QByteArray resposta = consulta ? consulta(chave) : QByteArray();
    if (resposta.trimmed().isEmpty()) {
        r.erro = QStringLiteral("Não foi possível consultar a NF-e ") + chave + QStringLiteral(" no Portal Único.");
        ctx.prompts.avisar(r.erro);
        return r;
    }
    Ambiente a(ctx, {}, 0);
    ResultadoNFe feito =
        concluir(ctx, planejarChaveNFe(chave, resposta, retratoDueNFe(ctx.dm), cadastrosNFe(ctx.dm), a.ambiente));
    // After a write, the item grid is moved to its first row.
    if (feito.gravado && !visoesDue(ctx.dm).cdsProcesso_DUE_Item->isEmpty())
        visoesDue(ctx.dm).cdsProcesso_DUE_Item->first();
    return feito;
}

ResultadoNFe incluirNFFormulario(ContextoNFe &ctx)
{
    if (!temDue(ctx.dm))
        return {};
    // No progress window here: the planner gets a null progress.
    Ambiente a(ctx, {}, 0);
    return concluir(ctx, planejarNFFormulario(retratoDueNFe(ctx.dm), cadastrosNFe(ctx.dm), a.ambiente));
}

ResultadoNFe importarXmlNFeReferenciada(ContextoNFe &ctx, const QStringList &arquivos)
{
    ResultadoNFe r;
    if (arquivos.isEmpty() || !temDue(ctx.dm))
        return r;
    const QVector<NFe> nfes = lerArquivosNFe(arquivos, r.erro);
    if (!r.erro.isEmpty()) {
        ctx.prompts.erro(r.erro);
        return r;
    }
    // One progress step per NF-e read.
    Ambiente a(ctx, QStringLiteral("Importando NF-e referenciadas..."), int(nfes.size()));
    // A Cancel on the quantity message ends the command; the rows filled
    // before it are kept.
    return concluir(ctx, planejarNFRefXml(nfes, retratoDueNFe(ctx.dm), a.ambiente), true);
}

ResultadoNFe incluirNFFormularioReferenciada(ContextoNFe &ctx)
{
    // Referenced NFs need an existing item, so an empty item view also ends the command.
    if (!temDue(ctx.dm) || visoesDue(ctx.dm).cdsProcesso_DUE_Item->isEmpty())
        return {};
    Ambiente a(ctx, {}, 0);
    return concluir(ctx, planejarNFRefFormulario(retratoDueNFe(ctx.dm), cadastrosNFe(ctx.dm), a.ambiente));
}

} // namespace vestra::due
