/*
 * The session's data module. It opens one connection and builds cached views of the main tables,
 * each with key, stamp and write-back handlers. It nests the log details and the user rights under
 * their masters, and lists the views to open at start. Subsystems add their views through
 * partesDados after the core ones. Callers then open the start list (abrirVisoesIniciais), build
 * search views (prepararPesquisa), page the change log (abrirLog) and write pending changes. The
 * destructor writes whatever is still pending while the connection is open.
 */
#include "app/core/TDM.h"

#include "app/core/ParteDados.h"

#include "platform/prompts/Prompts.h"
#include "schema/Catalogo.h"

#include <QDate>

#include <algorithm>
#include <stdexcept>

namespace vestra {

using db::CachedView;
using db::DbError;

namespace {

// Newest first (the descending index on COD_LOG), QTD rows at most; with a
// period, only the rows created in it (the index on CRIACAO).
QString sqlLog(bool comPeriodo)
{
    // Without a period this gives "select * from LOG order by COD_LOG desc rows :QTD"; with one,
    // the where clause is placed before the order by.
    return QStringLiteral("select * from LOG%1 order by COD_LOG desc rows :QTD")
        .arg(comPeriodo ? QStringLiteral(" where CRIACAO between :DE and :ATE") : QString());
}

// A process is selected when any one condition holds. NUM_TODOS admits every code above its value.
const char kSqlProcesso[] = "select * from PROCESSO where COD_PROCESSO = :NUM_CODIGO OR\n"
                            "REFERENCIA = :NUM_REFERENCIA OR\n"
                            "REF_CLIENTE = :NUM_REF_CLIENTE OR\n"
                            "CLIENTE = :NUMCLIENTE OR\n"
                            "COD_PROCESSO > :NUM_TODOS\n"
                            "order by COD_PROCESSO";

} // namespace

CachedView *TDM::criarVisao(const QString &tabela, const QString &sql)
{
    // The catalogue supplies the view name, the table name and the columns. The view is parented
    // to this object and recorded in m_visoes, which visao, gravarPendentes and
    // definirPerguntaPendentes walk.
    const schema::TabelaDef &t = schema::tabela(tabela);
    auto *v = new CachedView(m_conexao, t.visao, t.nome, sql, t.colunas, this);
    m_visoes.append(v);
    return v;
}

void TDM::chaveNovaNaArvore(CachedView &v, const QStringList &escopo)
{
    // Without a sequence map, the view's own assignKey decides the key.
    if (!m_sequenciaChaves) {
        v.assignKey();
        return;
    }
    // The counter's key is the view's address plus each scope column's value joined by "|", so
    // every view and parent has its own counter.
    QString pai = QString::number(quintptr(&v));
    for (const QString &c : escopo)
        pai += u'|' + v.value(c).toString();
    const auto proxima = m_sequenciaChaves->constFind(pai);
    // The first key for a parent comes from assignKey, and the map then holds the next number. For
    // example, if assignKey gives 7, the map holds 8; the next row gets 8 and the map 9.
    if (proxima == m_sequenciaChaves->cend()) {
        v.assignKey();
        m_sequenciaChaves->insert(pai, v.value(v.keyField()).toInt() + 1);
        return;
    }
    // What assignKey would give: the rows of this parent waiting in the batch
    // are the ones this sequence numbered, the last holding *proxima - 1.
    const int chave = *proxima;
    v.setValue(v.keyField(), chave);
    // The key is also recorded as the row's generatedKey, as assignKey would do.
    v.currentRow()->generatedKey = chave;
    m_sequenciaChaves->insert(pai, chave + 1);
}

void TDM::abrirNoInicioDepois(CachedView *anterior, std::initializer_list<CachedView *> visoes)
{
    // When anterior is not in the list, indexOf gives -1 and the views are appended at the end.
    // Otherwise they go right after it, in the order given.
    qsizetype i = m_iniciais.indexOf(anterior) + 1;
    if (i == 0)
        i = m_iniciais.size();
    for (CachedView *v : visoes)
        m_iniciais.insert(i++, v);
}

void TDM::chaveAoInserir(CachedView *v, const QString &campo)
{
    v->setKeyRule(campo);
    // The key is assigned as soon as a new row is created, before any value is typed.
    v->onNewRecord.add([](CachedView &view) { view.assignKey(); });
}

void TDM::chaveAoGravarNovo(CachedView *v, const QString &campo)
{
    v->setKeyRule(campo);
    // The key is given at post and only for inserts, so editing an existing row never renumbers
    // it.
    v->beforePost.add([](CachedView &view) {
        if (view.state() == CachedView::State::Inserting)
            view.assignKey();
    });
}

void TDM::carimbarAlteracao(CachedView *v)
{
    // Every post, insert or edit, stamps ALTERACAO with the clock's stamp.
    v->beforePost.add([this](CachedView &view) { view.setValue(QStringLiteral("ALTERACAO"), m_clock.stamp()); });
}

void TDM::gravarSeHouverPendentes(CachedView &v)
{
    // Only a view with pending changes writes, so a post that changed nothing sends nothing.
    if (v.hasPendingChanges())
        v.applyUpdates();
}

void TDM::gravarAoExcluir(CachedView *v)
{
    // This registers two handlers: after a post, pending changes are written; after a delete, they
    // are written at once.
    v->afterPost.add(&TDM::gravarSeHouverPendentes);
    v->afterDelete.add([](CachedView &view) { view.applyUpdates(); });
}

TDM::TDM(const db::ConnectionParams &params, const Clock &clock, QObject *parent)
    : QObject(parent), m_clock(clock)
{
    // The connection opens before any view is built, since every view is given it.
    m_conexao.open(params);

    cdsProcesso = criarVisao(QStringLiteral("PROCESSO"), QString::fromLatin1(kSqlProcesso));
    cdsImportador = criarVisao(QStringLiteral("IMPORTADOR"), QStringLiteral("select * from IMPORTADOR order by CODIGO_IMPORTADOR"));
    cdsClientes = criarVisao(QStringLiteral("CLIENTES"), QStringLiteral("select * from CLIENTES ORDER BY CODIGO"));
    cdsExportador = criarVisao(QStringLiteral("EXPORTADOR"), QStringLiteral("select * from EXPORTADOR order by CODIGO_EXPORTADOR"));
    cdsConfiguracao = criarVisao(QStringLiteral("CONFIGURACOES"), QStringLiteral("select * from CONFIGURACOES"));
    cdsFabricante = criarVisao(QStringLiteral("FABRICANTE"), QStringLiteral("select * from FABRICANTE"));
    cdsTexto = criarVisao(QStringLiteral("TB_TEXTO"), QStringLiteral("select * from TB_TEXTO order by COD_TEXTO"));
    cdsUsuario = criarVisao(QStringLiteral("USUARIOS"), QStringLiteral("select * from USUARIOS order by CODIGO"));
    cdsSiscomex = criarVisao(QStringLiteral("SISCOMEX"), QStringLiteral("select * from SISCOMEX order by COD_SISCOMEX"));
    cdsDespachante = criarVisao(QStringLiteral("DESPACHANTE"), QStringLiteral("select * from DESPACHANTE"));
    // This is a second view on USUARIOS with its own object name, so visao can find it apart from
    // cdsUsuario. The user rights are nested under it.
    cdsConfigUsuarios = criarVisao(QStringLiteral("USUARIOS"), QStringLiteral("select * from USUARIOS order by CODIGO"));
    cdsConfigUsuarios->setObjectName(QStringLiteral("cdsConfigUsuarios"));
    cdsConfiguracoesCertificado = criarVisao(QStringLiteral("CONFIGURACOES_CERTIFICADO"),
                                        QStringLiteral("select *  from CONFIGURACOES_CERTIFICADO"));
    // Read a page at a time by the analyzer (abrirLog), never at start: the
    // log grows with every change.
    cdsLog = criarVisao(QStringLiteral("LOG"), sqlLog(false));
    // kPaginaLog rows per page applies until abrirLog sets another count.
    cdsLog->setParam(QStringLiteral("QTD"), kPaginaLog);
    cdsLog_PRE = criarVisao(QStringLiteral("LOG_PRE"), QStringLiteral("select * from LOG_PRE where LOG = :COD_LOG"));
    cdsLOG_POS = criarVisao(QStringLiteral("LOG_POS"), QStringLiteral("select * from LOG_POS where LOG = :COD_LOG"));
    cdsUsuarioPermissao = criarVisao(QStringLiteral("USUARIOS_PERMISSAO"),
                                QStringLiteral("select * from USUARIOS_PERMISSAO where USUARIOS = :CODIGO"));

    // Nesting and looked-up columns.
    cdsLog_PRE->setMaster(cdsLog, QStringLiteral("sqlLog_PRE"), {{QStringLiteral("LOG"), QStringLiteral("COD_LOG")}});
    cdsLOG_POS->setMaster(cdsLog, QStringLiteral("sqlLOG_POS"), {{QStringLiteral("LOG"), QStringLiteral("COD_LOG")}});
    // The rights are nested under cdsConfigUsuarios, with USUARIOS following its CODIGO and an
    // empty name.
    cdsUsuarioPermissao->setMaster(cdsConfigUsuarios, QString(), {{QStringLiteral("USUARIOS"), QStringLiteral("CODIGO")}});
    // These lookup columns are filled from the client and customs broker views.
    cdsProcesso->setLookupSource(QStringLiteral("CLIENTE_CNPJ"), cdsClientes);
    cdsProcesso->setLookupSource(QStringLiteral("DESPACHANTE_DESC"), cdsDespachante);

    // Handlers: new keys, stamps and write-back.
    chaveAoInserir(cdsProcesso, QStringLiteral("COD_PROCESSO"));
    // A new process gets today's date from the session clock.
    cdsProcesso->onNewRecord.add([this](CachedView &v) { v.setValue(QStringLiteral("DATA"), m_clock.today()); });
    carimbarAlteracao(cdsProcesso);
    gravarAoExcluir(cdsProcesso);

    chaveAoInserir(cdsClientes, QStringLiteral("CODIGO"));
    carimbarAlteracao(cdsClientes);
    gravarAoExcluir(cdsClientes);

    chaveAoInserir(cdsExportador, QStringLiteral("CODIGO_EXPORTADOR"));
    gravarAoExcluir(cdsExportador);
    chaveAoInserir(cdsImportador, QStringLiteral("CODIGO_IMPORTADOR"));
    gravarAoExcluir(cdsImportador);

    // A manufacturer's CODIGO is its key: the key rule sets both, and a
    // fresh key after a collision carries CODIGO with it.
    chaveAoInserir(cdsFabricante, QStringLiteral("CODIGO_FABRICANTE"));
    // This call redefines the key rule set by chaveAoInserir so that CODIGO is a companion of the
    // key. The new-record handler registered before stays.
    cdsFabricante->setKeyRule(QStringLiteral("CODIGO_FABRICANTE"), {}, {QStringLiteral("CODIGO")});
    gravarAoExcluir(cdsFabricante);

    chaveAoInserir(cdsDespachante, QStringLiteral("CODIGO"));
    gravarAoExcluir(cdsDespachante);

    // The configuration gets its key at post only and has no write on delete.
    chaveAoGravarNovo(cdsConfiguracao, QStringLiteral("NR_SERIE"));
    cdsConfiguracao->afterPost.add(&TDM::gravarSeHouverPendentes);

    chaveAoGravarNovo(cdsConfiguracoesCertificado, QStringLiteral("COD_CONFIGURACOES_CERT"));
    gravarAoExcluir(cdsConfiguracoesCertificado);

    // Both user views get the same rules, since both edit USUARIOS.
    for (CachedView *v : {cdsUsuario, cdsConfigUsuarios}) {
        chaveAoInserir(v, QStringLiteral("CODIGO"));
        gravarAoExcluir(v);
    }

    // An inserted right takes the current user's CODIGO from cdsConfigUsuarios. This handler is
    // added before the key rule's own.
    cdsUsuarioPermissao->beforePost.add([this](CachedView &v) {
        if (v.state() == CachedView::State::Inserting)
            v.setValue(QStringLiteral("USUARIOS"), cdsConfigUsuarios->value(QStringLiteral("CODIGO")));
    });
    chaveAoGravarNovo(cdsUsuarioPermissao, QStringLiteral("COD_PERMISSAO"));
    // Rights of a user still being inserted wait for the user's own post,
    // which writes them with it.
    cdsUsuarioPermissao->afterPost.add([this](CachedView &v) {
        if (cdsConfigUsuarios->state() != CachedView::State::Inserting)
            gravarSeHouverPendentes(v);
    });
    cdsUsuarioPermissao->afterDelete.add([](CachedView &view) { view.applyUpdates(); });

    chaveAoInserir(cdsSiscomex, QStringLiteral("COD_SISCOMEX"));
    gravarAoExcluir(cdsSiscomex);
    chaveAoInserir(cdsTexto, QStringLiteral("COD_TEXTO"));
    gravarAoExcluir(cdsTexto);
    // The change-log views have no handlers: deletions wait for the program's end.

    m_iniciais = {cdsImportador, cdsClientes, cdsExportador, cdsConfiguracao, cdsFabricante,
                  cdsTexto, cdsUsuario, cdsSiscomex, cdsDespachante, cdsConfigUsuarios,
                  cdsConfiguracoesCertificado, cdsUsuarioPermissao};
    criarVisoesTabelas();
    // The subsystems' own views, after the data module's.
    for (ParteDados parte : partesDados())
        parte(*this);
}

TDM::~TDM()
{
    // Nothing is written once the connection is closed, and the failures gravarPendentes returns
    // are dropped here.
    if (!m_conexao.isOpen())
        return;
    gravarPendentes();
}

CachedView *TDM::visao(const QString &nome) const
{
    // Linear search: the first view with that object name, or nullptr when there is none.
    for (CachedView *v : m_visoes)
        if (v->objectName() == nome)
            return v;
    return nullptr;
}

void TDM::abrirVisoesIniciais(const Progresso &progresso)
{
    const int total = int(m_iniciais.size());
    for (int i = 0; i < total; ++i) {
        CachedView *v = m_iniciais[i];
        // Progress is reported before each view, including the ones skipped as already open.
        if (progresso)
            progresso(i, total, v->objectName());
        if (v->isOpen())
            continue; // a nested view opens with its master
        try {
            v->open();
        } catch (const DbError &e) {
            // The error is thrown again with the view's name prefixed, and the database codes are
            // kept.
            throw DbError(QStringLiteral("Não foi possível carregar o sistema - %1: %2").arg(v->objectName(), e.message()),
                          e.codes());
        }
    }
}

db::CachedView *TDM::prepararPesquisa(const QString &tabela, const QStringList &colunas, const QStringList &ordem,
                                     const QList<QPair<QString, QVariant>> &igual)
{
    // The table name is trimmed and uppercased before lookup. An unknown table throws
    // std::invalid_argument, not DbError.
    const schema::TabelaDef *t = schema::buscarTabela(tabela.trimmed().toUpper());
    if (!t)
        throw std::invalid_argument(QStringLiteral("Tabela desconhecida na pesquisa: %1").arg(tabela).toStdString());
    QVector<db::FieldDef> campos;
    QStringList nomes;
    for (const QString &c : colunas) {
        const QString nome = c.trimmed().toUpper();
        // Only stored columns may be selected, so calculated or looked-up ones are refused.
        auto it = std::find_if(t->colunas.cbegin(), t->colunas.cend(), [&](const db::FieldDef &f) {
            return f.name == nome && f.isStored();
        });
        if (it == t->colunas.cend())
            throw std::invalid_argument(
                QStringLiteral("Coluna desconhecida na pesquisa: %1.%2").arg(t->nome, c).toStdString());
        campos << *it;
        nomes << nome;
    }
    QStringList ordenacao;
    for (const QString &o : ordem) {
        // Each order item is a column optionally followed by ASC or DESC. For example, " codigo
        // desc " becomes "CODIGO DESC".
        QStringList partes = o.simplified().toUpper().split(QLatin1Char(' '));
        if (partes.isEmpty() || partes.size() > 2 || !schema::existeColuna(t->nome, partes[0])
            || (partes.size() == 2 && partes[1] != QLatin1String("DESC") && partes[1] != QLatin1String("ASC")))
            throw std::invalid_argument(QStringLiteral("Ordem inválida na pesquisa: %1").arg(o).toStdString());
        ordenacao << partes.join(QLatin1Char(' '));
    }
    // Equality restrictions: checked names, values as parameters.
    QStringList condicoes;
    for (qsizetype i = 0; i < igual.size(); ++i) {
        const QString nome = igual[i].first.trimmed().toUpper();
        if (!schema::existeColuna(t->nome, nome))
            throw std::invalid_argument(
                QStringLiteral("Coluna desconhecida na pesquisa: %1.%2").arg(t->nome, igual[i].first).toStdString());
        // Parameters are named IGUAL0, IGUAL1 and so on by position. Their values are bound at
        // setParam and never enter the SQL text.
        condicoes << QStringLiteral("%1 = :IGUAL%2").arg(nome).arg(i);
    }
    // Only names that passed the catalogue checks reach the SQL text.
    QString sql = QStringLiteral("select %1 from %2").arg(nomes.join(QStringLiteral(", ")), t->nome);
    if (!condicoes.isEmpty())
        sql += QStringLiteral(" where ") + condicoes.join(QStringLiteral(" and "));
    if (!ordenacao.isEmpty())
        sql += QStringLiteral(" order by ") + ordenacao.join(QStringLiteral(", "));

    // The previous search view is taken off the list and deleted, so a pointer from an earlier
    // call is no longer valid.
    if (cdsPesquisa) {
        m_visoes.removeOne(cdsPesquisa);
        delete cdsPesquisa;
    }
    cdsPesquisa = new CachedView(m_conexao, QStringLiteral("cdsPesquisa"), QString(), sql, campos, this);
    // The new view receives the current pending prompt, since definirPerguntaPendentes only
    // reached the views that existed then.
    cdsPesquisa->setPendingPrompt(m_perguntaPendentes);
    for (qsizetype i = 0; i < igual.size(); ++i)
        cdsPesquisa->setParam(QStringLiteral("IGUAL%1").arg(i), igual[i].second);
    m_visoes.append(cdsPesquisa);
    return cdsPesquisa;
}

db::CachedView *TDM::prepararPesquisa(const PedidoPesquisa &pedido)
{
    return prepararPesquisa(pedido.tabela(), pedido.listaColunas(), pedido.ordem(), pedido.igual);
}

void TDM::definirUsuarioPrograma(const QString &usuario)
{
    // rdb$set_context stores the name as a USER_SESSION context variable for this connection, with
    // the value bound as a parameter.
    m_conexao.queryValue(QStringLiteral("select rdb$set_context('USER_SESSION', 'VESTRA_USUARIO', ?) from rdb$database"),
                         {usuario});
}

void TDM::abrirLog(int quantidade, const QDate &de, const QDate &ate)
{
    // Either date makes this a period query. A missing start becomes an empty string below every
    // stamp, and a missing end becomes all nines.
    const bool comPeriodo = de.isValid() || ate.isValid();
    // Reading again would drop deletions still pending: they go first.
    if (cdsLog->isOpen() && cdsLog->hasPendingChanges())
        cdsLog->applyUpdates();
    cdsLog->close();
    cdsLog->setSelectSql(sqlLog(comPeriodo));
    cdsLog->clearParams();
    // At least one row is always asked for.
    cdsLog->setParam(QStringLiteral("QTD"), std::max(quantidade, 1));
    if (comPeriodo) {
        // Stamps are "yyyymmddhhmmss": a whole day is its first to its last second.
        cdsLog->setParam(QStringLiteral("DE"),
                         de.isValid() ? de.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("000000") : QString());
        cdsLog->setParam(QStringLiteral("ATE"), ate.isValid() ? ate.toString(QStringLiteral("yyyyMMdd"))
                                                                    + QStringLiteral("235959")
                                                              : QStringLiteral("99999999999999"));
    }
    cdsLog->open();
}

void TDM::apagarLog()
{
    // The children first, so the cascade has nothing left to find row by row.
    db::Transaction tx(m_conexao);
    // All three deletes share one transaction and are committed together.
    for (const char *tabela : {"LOG_PRE", "LOG_POS", "LOG"}) {
        db::Statement st(tx, QStringLiteral("delete from %1").arg(QString::fromLatin1(tabela)));
        st.execute();
    }
    tx.commit();
    // The refresh makes an open view show the now-empty log.
    if (cdsLog->isOpen())
        cdsLog->refresh();
}

QStringList TDM::gravarPendentes()
{
    QStringList falhas;
    for (CachedView *v : std::as_const(m_visoes)) {
        // Nested views are skipped, as are closed views and views without changes.
        if (v->master() || !v->isOpen() || !v->hasPendingChanges())
            continue;
        try {
            v->applyUpdates(true);
        } catch (const db::WriteBackError &e) {
            for (const db::PendingChange &p : e.refused())
                falhas << descreverPendencia(p);
            if (e.refused().isEmpty())
                falhas << e.message();
        } catch (const DbError &e) {
            falhas << e.message();
        }
    }
    return falhas;
}

void TDM::definirPerguntaPendentes(CachedView::PendingPrompt pergunta)
{
    m_perguntaPendentes = std::move(pergunta);
    // The prompt is stored so views built later receive it too.
    for (CachedView *v : std::as_const(m_visoes))
        v->setPendingPrompt(m_perguntaPendentes);
}

QString descreverPendencia(const db::PendingChange &p)
{
    using Kind = db::PendingChange::Kind;
    // Any kind other than Insert or Delete reads as "alteração".
    const QString tipo = p.kind == Kind::Insert ? QStringLiteral("inclusão")
                         : p.kind == Kind::Delete ? QStringLiteral("exclusão")
                                                  : QStringLiteral("alteração");
    QStringList chave;
    // Key columns come from the connection's primary key, and columns the view lacks are skipped.
    // For example: "cdsClientes (exclusão CODIGO 12): reason".
    for (const QString &c : p.view->connection().primaryKey(p.view->table())) {
        const int f = p.view->fieldIndex(c);
        if (f >= 0)
            chave << c + QLatin1Char(' ') + p.view->rowValue(*p.row, f).toString();
    }
    // An empty reason means the row waits for its master's write.
    const QString motivo = p.reason.isEmpty() ? QStringLiteral("aguarda a gravação do registro principal.") : p.reason;
    return QStringLiteral("%1 (%2 %3): %4").arg(p.view->objectName(), tipo, chave.join(QStringLiteral(", ")), motivo);
}

CachedView::PendingPrompt perguntaPendentes(Prompts &prompts)
{
    // prompts is captured by reference, so it must outlive the returned function.
    return [&prompts](CachedView &, const QList<db::PendingChange> &pendencias) {
        QStringList linhas;
        for (const db::PendingChange &p : pendencias)
            linhas << descreverPendencia(p);
        // Yes is the default button. Yes maps to Write and No to Discard; Cancel or any other
        // result keeps the changes (Stay).
        const Botao b = prompts.mensagem(Icone::Pergunta, QStringLiteral("Atenção"),
                                         QStringLiteral("Há alterações que ainda não foram gravadas:\n%1\n\n"
                                                        "Gravar as alterações? (Não: descartá-las; Cancelar: "
                                                        "continuar com elas)")
                                             .arg(linhas.join(QLatin1Char('\n'))),
                                         BotaoSim | BotaoNao | BotaoCancelar, BotaoSim);
        if (b == BotaoSim)
            return CachedView::PendingAction::Write;
        if (b == BotaoNao)
            return CachedView::PendingAction::Discard;
        return CachedView::PendingAction::Stay;
    };
}

int TDM::ProximoCodigo(const QString &Tabela, const QString &Campo, const db::KeyScope &Condicao)
{
    // The table and every scope column are checked against the catalogue before db::nextKey runs.
    // Unknown names throw DbError.
    if (!schema::existeColuna(Tabela, Campo))
        throw DbError(QStringLiteral("Coluna desconhecida: %1.%2").arg(Tabela, Campo));
    for (const auto &c : Condicao)
        if (!schema::existeColuna(Tabela, c.first))
            throw DbError(QStringLiteral("Coluna desconhecida: %1.%2").arg(Tabela, c.first));
    return db::nextKey(m_conexao, Tabela, Campo, Condicao);
}

bool TDM::ClonarRegistro(const QString &registro, const QString &novoRegistro, CachedView &Cds, int Inicio, int Fim)
{
    Q_UNUSED(registro); // the caller's reference of the source, kept for its messages
    // The source is Cds's current row; when there is none, the call throws.
    const db::RowPtr origem = Cds.currentRow();
    if (!origem)
        throw DbError(QStringLiteral("Não há registro para copiar."));
    // Take the source's values first: reopening the process view below may
    // drop the very row being copied.
    QVector<QVariant> valores(Cds.fieldCount());
    for (int i = 0; i < Cds.fieldCount(); ++i)
        valores[i] = Cds.rowValue(*origem, i);

    if (!novoRegistro.isEmpty()) {
        // close returns false when the user keeps pending changes, and then nothing is appended.
        if (!cdsProcesso->close())
            return false; // the user stays with the pending changes
        cdsProcesso->setParam(QStringLiteral("NUM_REFERENCIA"), novoRegistro);
        cdsProcesso->open();
        // The filter leaves only the rows of the new reference in view.
        cdsProcesso->setFilter(db::Filter::equals(QStringLiteral("REFERENCIA"), novoRegistro));
    }

    Cds.append();
    // Fields from Inicio up to fieldCount - Fim are copied, and unstored fields are skipped. For
    // example, with 20 fields, Inicio 1 and Fim 3, indexes 1 to 17 are copied. Values are matched
    // by index, so Cds keeps its field layout.
    const int ultimo = Cds.fieldCount() - Fim;
    for (int i = Inicio; i <= ultimo && i < Cds.fieldCount(); ++i) {
        const db::FieldDef &f = Cds.fields()[i];
        if (f.isStored())
            Cds.setValue(f.name, valores[i]);
    }
    // The new row is left in append state for the caller to post.
    return true;
}

} // namespace vestra
