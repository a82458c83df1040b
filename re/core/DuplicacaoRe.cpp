/*
 * Copies a process under a new reference: its header, every cover and, if asked, every item of
 * each cover. verificarDuplicacao refuses bad reference pairs. copiarRe reads the whole source
 * into memory first and only then reopens the process, cover and item views on the new reference.
 * There it appends the copies inside one batch and rolls everything back if any step throws.
 * duplicarRe drives this from the window: it asks for the source and the new reference, counts the
 * progress steps and reports the result.
 */
#include "re/core/DuplicacaoRe.h"

#include "app/core/TDM.h"
#include "platform/db/CachedView.h"
#include "platform/db/Filter.h"
#include "platform/prompts/Prompts.h"
#include "re/core/VisoesRe.h"

#include <QSet>
#include <QVector>

namespace vestra::re {

using db::CachedView;
using State = CachedView::State;

namespace {

const QString kTitulo = QStringLiteral("Duplicação de RE");
const QString kRecusa = QStringLiteral("Registro não foi duplicado, tente novamente !");
// The limit that duplicarRe checks against the new reference the user typed.
constexpr int kTamanhoReferencia = 20; // PROCESSO.REFERENCIA

// The process header the copy takes, as the processes' own duplication
// does: the reference is the new one, the stamp is new and no union fee
// guide was issued for the copy.
const QStringList &colunasProcesso()
{
    static const QStringList c{QStringLiteral("REF_CLIENTE"),    QStringLiteral("CLIENTE"),
                               QStringLiteral("CLIENTE_DESC"),   QStringLiteral("OPERACAO"),
                               QStringLiteral("VIA_TRANSPORTE"), QStringLiteral("DATA"),
                               QStringLiteral("SINDICATO"),      QStringLiteral("DESPACHANTE")};
    return c;
}

// A cover copy keeps every stored column but its keys, its remarks and the
// RE's own registration data (number, lots, date); its stamps are its own.
const QSet<QString> &foraDaCapa()
{
    static const QSet<QString> c{QStringLiteral("COD_PROCESSO"),     QStringLiteral("COD_CAPA"),
                                 QStringLiteral("OBS_EXP"),          QStringLiteral("NUM_RE"),
                                 QStringLiteral("NUM_LOTE"),         QStringLiteral("NUM_LOTE_INTERNO"),
                                 QStringLiteral("DATA_REGISTRO"),    QStringLiteral("ALTERACAO"),
                                 QStringLiteral("CRIACAO")};
    return c;
}

// An item copy keeps every stored value column (LE values and what the
// addition generation apportioned included) and its addition number.
const QSet<QString> &foraDoItem()
{
    static const QSet<QString> c{QStringLiteral("COD_PROCESSO"), QStringLiteral("COD_CAPA"),
                                 QStringLiteral("COD_ITEM"), QStringLiteral("ALTERACAO"), QStringLiteral("CRIACAO")};
    return c;
}

// The stored columns of `v` whose names are not in `fora`, by index.
QVector<int> colunasCopiadas(const CachedView &v, const QSet<QString> &fora)
{
    QVector<int> c;
    const QVector<db::FieldDef> &campos = v.fields();
    for (int i = 0; i < campos.size(); ++i)
        if (campos[i].isStored() && !fora.contains(campos[i].name))
            c.push_back(i);
    return c;
}

// Returns the values in the same order as `colunas`, so preencher can pair each one with its
// column by position.
QVector<QVariant> valoresDe(const CachedView &v, const db::Row &row, const QVector<int> &colunas)
{
    QVector<QVariant> valores;
    valores.reserve(colunas.size());
    for (int c : colunas)
        valores.push_back(v.rowValue(row, c));
    return valores;
}

// A column is written when the source has a value or the target already holds one. When both are
// null, setValue is skipped.
void preencher(CachedView &v, const QVector<int> &colunas, const QVector<QVariant> &valores)
{
    const QVector<db::FieldDef> &campos = v.fields();
    // A null of the source also replaces a new row's default.
    for (qsizetype i = 0; i < colunas.size(); ++i) {
        const QString &nome = campos[colunas[i]].name;
        if (!valores[i].isNull() || !v.isNull(nome))
            v.setValue(nome, valores[i]);
    }
}

// The copied columns of one source cover, plus one value list per item of that cover. Each list is
// in the order given by colunasCopiadas.
struct CapaOrigem {
    QVector<QVariant> valores;
    QVector<QVector<QVariant>> itens;
};

// The process view on `referencia` alone. False when the user chose to stay
// with pending changes of the process on screen.
bool abrirProcesso(TDM &dm, const QString &referencia)
{
    CachedView &p = *dm.cdsProcesso;
    // close fails when the user keeps the pending changes. In that case the params and filter are
    // left as they were.
    if (!p.close())
        return false;
    p.clearParams();
    p.setParam(QStringLiteral("NUM_REFERENCIA"), referencia);
    // The reference is applied both as the query parameter and as a filter, so the view shows this
    // process alone.
    p.setFilter(db::Filter::equals(QStringLiteral("REFERENCIA"), referencia));
    p.open();
    return true;
}

bool existeReferencia(TDM &dm, const QString &referencia)
{
    // Compares without regard to case, so "re-01" matches an existing "RE-01".
    return dm.conexao()
               .queryValue(QStringLiteral("select count(*) from PROCESSO where upper(REFERENCIA) = upper(?)"),
                           {referencia})
               .toInt()
           > 0;
}

} // namespace

// The checks run in this order. The cheap ones on the text come before the two queries. For
// example, " ab1 " and "AB1" return MesmaReferencia without touching the database. An origin
// missing from the database gives SemOrigem, the same result as an empty origin.
RecusaDuplicacao verificarDuplicacao(TDM &dm, const QString &origem, const QString &nova)
{
    if (origem.trimmed().isEmpty())
        return RecusaDuplicacao::SemOrigem;
    if (nova.trimmed().isEmpty())
        return RecusaDuplicacao::SemNovaReferencia;
    if (origem.trimmed().compare(nova.trimmed(), Qt::CaseInsensitive) == 0)
        return RecusaDuplicacao::MesmaReferencia;
    if (!existeReferencia(dm, origem.trimmed()))
        return RecusaDuplicacao::SemOrigem;
    if (existeReferencia(dm, nova.trimmed()))
        return RecusaDuplicacao::ReferenciaExistente;
    return RecusaDuplicacao::Nenhuma;
}

// Returns without writing anything when the source can't be opened or is empty, or when the new
// reference can't be opened. Each process, cover and item posted calls progresso.avancar once.
void copiarRe(TDM &dm, const QString &origem, const QString &nova, bool itens, Progresso &progresso)
{
    CachedView &p = *dm.cdsProcesso;
    VisoesRe &re = visoesRe(dm);
    CachedView &capa = *re.cdsProcesso_Capa;
    CachedView &item = *re.cdsProcesso_Capa_Item;

    // Everything is read from the source first: the views then move to the
    // new process.
    if (!abrirProcesso(dm, origem) || p.isEmpty())
        return;
    capa.clearFilter();
    item.clearFilter();
    QVector<QVariant> processo;
    for (const QString &c : colunasProcesso())
        processo.push_back(p.value(c));
    const QVector<int> colunasCapa = colunasCopiadas(capa, foraDaCapa());
    const QVector<int> colunasItem = colunasCopiadas(item, foraDoItem());
    QVector<CapaOrigem> capas;
    // The item view is read after each cover is made current, and its rows are taken as that
    // cover's items.
    for (int k = 0; k < capa.recordCount(); ++k) {
        capa.setCurrentIndex(k);
        CapaOrigem c{valoresDe(capa, *capa.currentRow(), colunasCapa), {}};
        if (itens)
            for (int j = 0; j < item.recordCount(); ++j)
                c.itens.push_back(valoresDe(item, *item.rowAt(j), colunasItem));
        capas.push_back(std::move(c));
    }

    if (!abrirProcesso(dm, nova))
        return;
    // All or nothing: a refused row rolls the whole copy back.
    p.duranteGravacao = [](db::Transaction &) {};
    // Cancels any open edit, from the item view up to the process, and then drops what the batch
    // had queued.
    const auto desfazer = [&] {
        for (CachedView *v : {&item, &capa, &p})
            if (v->state() == State::Editing || v->state() == State::Inserting)
                v->cancel();
        p.discardPendingChanges();
    };
    // Every post until endBatch is held in one batch.
    p.beginBatch();
    try {
        TDM::SequenciaChaves sequencia(dm);
        p.append();
        for (int i = 0; i < colunasProcesso().size(); ++i)
            p.setValue(colunasProcesso()[i], processo[i]);
        // The reference is set after the header columns are copied. The union fee guide flag is
        // cleared so the copy counts as not issued.
        p.setValue(QStringLiteral("REFERENCIA"), nova);
        p.setValue(QStringLiteral("SDA_EMITIDO"), QVariant());
        p.post();
        progresso.avancar();

        progresso.definirTexto(QStringLiteral("Duplicando a capa"));
        for (const CapaOrigem &c : std::as_const(capas)) {
            capa.append();
            preencher(capa, colunasCapa, c.valores);
            capa.post();
            progresso.avancar();
        }
        if (itens) {
            progresso.definirTexto(QStringLiteral("Duplicando os itens"));
            // Cover k of the copy is made current so its items are appended under it. Index k
            // matches capas[k] because the covers were appended in source order to a process just
            // created.
            for (int k = 0; k < capas.size(); ++k) {
                capa.setCurrentIndex(k);
                for (const QVector<QVariant> &valores : capas[k].itens) {
                    item.append();
                    preencher(item, colunasItem, valores);
                    item.post();
                    progresso.avancar();
                }
            }
        }
    } catch (...) {
        // The batch is ended and the hook reset before the exception goes on, so the views are
        // left usable.
        desfazer();
        p.endBatch();
        p.duranteGravacao = nullptr;
        throw;
    }
    try {
        // If writing the batch fails, its pending changes are dropped instead of kept for a later
        // attempt.
        p.endBatch();
    } catch (...) {
        p.discardPendingChanges();
        p.duranteGravacao = nullptr;
        throw;
    }
    p.duranteGravacao = nullptr;
    // Leaves the first copied cover current.
    if (!capa.isEmpty())
        capa.first();
}

bool duplicarRe(TDM &dm, Prompts &prompts, const Pesquisador &pesquisar)
{
    const QString origem = pesquisar({QStringLiteral("processo order by referencia"),
                                      QStringLiteral("referencia, ref_cliente, cod_processo"), 2,
                                      QStringLiteral("referencia")});
    // A cancelled prompt gives an empty reference, which verificarDuplicacao refuses as
    // SemNovaReferencia. The value is trimmed and upper-cased before any check.
    const QString nova =
        prompts.entrada(QStringLiteral("Novo registro"), QStringLiteral("Duplicar")).value_or(QString()).trimmed().toUpper();
    if (verificarDuplicacao(dm, origem, nova) != RecusaDuplicacao::Nenhuma) {
        prompts.mensagem(Icone::Erro, kTitulo, kRecusa);
        return false;
    }
    // The length is checked only after the pair is accepted. A 21-character reference is therefore
    // refused here with its own message.
    if (nova.size() > kTamanhoReferencia) {
        prompts.mensagem(Icone::Erro, kTitulo, QStringLiteral("A referência deve ter no máximo 20 caracteres."));
        return false;
    }
    // The source is opened here only to count its covers and items for the progress bar. copiarRe
    // reopens it.
    if (!abrirProcesso(dm, origem))
        return false;
    CachedView &p = *dm.cdsProcesso;
    if (p.isEmpty()) {
        prompts.mensagem(Icone::Erro, kTitulo, kRecusa);
        return false;
    }
    // The default button is No, so items are copied only on an explicit Yes.
    const bool itens = prompts.mensagem(Icone::Aviso, QStringLiteral("Atenção"),
                                        QStringLiteral("Deseja duplicar os itens?"), BotaoSim | BotaoNao, BotaoNao)
                       == BotaoSim;

    // One step for the process, one per cover and one per item copied.
    CachedView &capa = *visoesRe(dm).cdsProcesso_Capa;
    CachedView &item = *visoesRe(dm).cdsProcesso_Capa_Item;
    capa.clearFilter();
    item.clearFilter();
    // The count matches the avancar calls in copiarRe. Two covers with 3 and 4 items give 1 + 2 +
    // 7 = 10 steps when items are copied, and 3 when they are not.
    int passos = 1 + capa.recordCount();
    if (itens)
        for (int k = 0; k < capa.recordCount(); ++k) {
            capa.setCurrentIndex(k);
            passos += item.recordCount();
        }
    const std::unique_ptr<Progresso> progresso = prompts.progresso(QStringLiteral("Duplicando o processo"), passos);
    try {
        copiarRe(dm, origem, nova, itens, *progresso);
    } catch (...) {
        progresso->fechar();
        throw;
    }
    progresso->fechar();
    if (p.isEmpty() || p.text(QStringLiteral("REFERENCIA")) != nova)
        return false; // the user stayed with pending changes
    prompts.mensagem(Icone::Informacao, kTitulo, QStringLiteral("Registro duplicado !"));
    return true;
}

} // namespace vestra::re
