#include "app/core/TDM.h"

#include "schema/Catalogo.h"

#include <stdexcept>

namespace vestra {

using db::CachedView;
using db::DbError;

namespace {

const char kSqlProcesso[] = "select * from PROCESSO where COD_PROCESSO = :NUM_CODIGO OR\n"
                            "REFERENCIA = :NUM_REFERENCIA OR\n"
                            "REF_CLIENTE = :NUM_REF_CLIENTE OR\n"
                            "CLIENTE = :NUMCLIENTE OR\n"
                            "COD_PROCESSO > :NUM_TODOS\n"
                            "order by COD_PROCESSO";

} // namespace

CachedView *TDM::criar(const QString &tabela, const QString &sql)
{
    const schema::TabelaDef &t = schema::tabela(tabela);
    auto *v = new CachedView(m_conexao, t.visao, t.nome, sql, t.colunas, this);
    m_visoes.append(v);
    return v;
}

void TDM::chaveAoInserir(CachedView *v, const QString &campo)
{
    v->setKeyRule(campo);
    v->onNewRecord = [campo](CachedView &view) { view.assignKey(); };
}

void TDM::chaveAoGravarNovo(CachedView *v, const QString &campo)
{
    v->setKeyRule(campo);
    auto anterior = v->beforePost;
    v->beforePost = [anterior](CachedView &view) {
        if (anterior)
            anterior(view);
        if (view.state() == CachedView::State::Inserting)
            view.assignKey();
    };
}

void TDM::carimbarAlteracao(CachedView *v)
{
    v->beforePost = [this](CachedView &view) { view.setValue(QStringLiteral("ALTERACAO"), m_clock.stamp()); };
}

void TDM::gravarSeHouverPendentes(CachedView &v)
{
    if (v.hasPendingChanges())
        v.applyUpdates();
}

void TDM::gravarAoExcluir(CachedView *v)
{
    v->afterPost = &TDM::gravarSeHouverPendentes;
    v->afterDelete = [](CachedView &view) { view.applyUpdates(); };
}

TDM::TDM(const db::ConnectionParams &params, const Clock &clock, QObject *parent)
    : QObject(parent), m_clock(clock)
{
    m_conexao.open(params);

    cdsProcesso = criar(QStringLiteral("PROCESSO"), QString::fromLatin1(kSqlProcesso));
    cdsImportador = criar(QStringLiteral("IMPORTADOR"), QStringLiteral("select * from IMPORTADOR order by CODIGO_IMPORTADOR"));
    cdsClientes = criar(QStringLiteral("CLIENTES"), QStringLiteral("select * from CLIENTES ORDER BY CODIGO"));
    cdsExportador = criar(QStringLiteral("EXPORTADOR"), QStringLiteral("select * from EXPORTADOR order by CODIGO_EXPORTADOR"));
    cdsConfiguracao = criar(QStringLiteral("CONFIGURACOES"), QStringLiteral("select * from CONFIGURACOES"));
    cdsFabricante = criar(QStringLiteral("FABRICANTE"), QStringLiteral("select * from FABRICANTE"));
    cdsTexto = criar(QStringLiteral("TB_TEXTO"), QStringLiteral("select * from TB_TEXTO order by COD_TEXTO"));
    cdsUsuario = criar(QStringLiteral("USUARIOS"), QStringLiteral("select * from USUARIOS order by CODIGO"));
    cdsSiscomex = criar(QStringLiteral("SISCOMEX"), QStringLiteral("select * from SISCOMEX order by COD_SISCOMEX"));
    cdsDespachante = criar(QStringLiteral("DESPACHANTE"), QStringLiteral("select * from DESPACHANTE"));
    cdsConfigUsuarios = criar(QStringLiteral("USUARIOS"), QStringLiteral("select * from USUARIOS order by CODIGO"));
    cdsConfigUsuarios->setObjectName(QStringLiteral("cdsConfigUsuarios"));
    cdsConfiguracoesCertificado = criar(QStringLiteral("CONFIGURACOES_CERTIFICADO"),
                                        QStringLiteral("select *  from CONFIGURACOES_CERTIFICADO"));
    cdsLog = criar(QStringLiteral("LOG"), QStringLiteral("select * from LOG"));
    cdsLog_PRE = criar(QStringLiteral("LOG_PRE"), QStringLiteral("select * from LOG_PRE where LOG = :COD_LOG"));
    cdsLOG_POS = criar(QStringLiteral("LOG_POS"), QStringLiteral("select * from LOG_POS where LOG = :COD_LOG"));
    cdsUsuarioPermissao = criar(QStringLiteral("USUARIOS_PERMISSAO"),
                                QStringLiteral("select * from USUARIOS_PERMISSAO where USUARIOS = :CODIGO"));

    // Nesting and looked-up columns.
    cdsLog_PRE->setMaster(cdsLog, QStringLiteral("sqlLog_PRE"), {{QStringLiteral("LOG"), QStringLiteral("COD_LOG")}});
    cdsLOG_POS->setMaster(cdsLog, QStringLiteral("sqlLOG_POS"), {{QStringLiteral("LOG"), QStringLiteral("COD_LOG")}});
    cdsUsuarioPermissao->setMaster(cdsConfigUsuarios, QString(), {{QStringLiteral("USUARIOS"), QStringLiteral("CODIGO")}});
    cdsProcesso->setLookupSource(QStringLiteral("CLIENTE_CNPJ"), cdsClientes);
    cdsProcesso->setLookupSource(QStringLiteral("DESPACHANTE_DESC"), cdsDespachante);

    // Handlers: new keys, stamps and write-back.
    chaveAoInserir(cdsProcesso, QStringLiteral("COD_PROCESSO"));
    cdsProcesso->onNewRecord = [this](CachedView &v) {
        v.assignKey();
        v.setValue(QStringLiteral("DATA"), m_clock.today());
    };
    carimbarAlteracao(cdsProcesso);
    gravarAoExcluir(cdsProcesso);

    chaveAoInserir(cdsClientes, QStringLiteral("CODIGO"));
    carimbarAlteracao(cdsClientes);
    gravarAoExcluir(cdsClientes);

    chaveAoInserir(cdsExportador, QStringLiteral("CODIGO_EXPORTADOR"));
    gravarAoExcluir(cdsExportador);
    chaveAoInserir(cdsImportador, QStringLiteral("CODIGO_IMPORTADOR"));
    gravarAoExcluir(cdsImportador);

    chaveAoInserir(cdsFabricante, QStringLiteral("CODIGO_FABRICANTE"));
    cdsFabricante->onNewRecord = [](CachedView &v) {
        v.assignKey();
        v.setValue(QStringLiteral("CODIGO"), v.value(QStringLiteral("CODIGO_FABRICANTE")));
    };
    gravarAoExcluir(cdsFabricante);

    chaveAoInserir(cdsDespachante, QStringLiteral("CODIGO"));
    gravarAoExcluir(cdsDespachante);

    chaveAoGravarNovo(cdsConfiguracao, QStringLiteral("NR_SERIE"));
    cdsConfiguracao->afterPost = &TDM::gravarSeHouverPendentes;

    chaveAoGravarNovo(cdsConfiguracoesCertificado, QStringLiteral("COD_CONFIGURACOES_CERT"));
    gravarAoExcluir(cdsConfiguracoesCertificado);

    for (CachedView *v : {cdsUsuario, cdsConfigUsuarios}) {
        chaveAoInserir(v, QStringLiteral("CODIGO"));
        gravarAoExcluir(v);
    }

    cdsUsuarioPermissao->beforePost = [this](CachedView &v) {
        if (v.state() == CachedView::State::Inserting)
            v.setValue(QStringLiteral("USUARIOS"), cdsConfigUsuarios->value(QStringLiteral("CODIGO")));
    };
    chaveAoGravarNovo(cdsUsuarioPermissao, QStringLiteral("COD_PERMISSAO"));
    gravarAoExcluir(cdsUsuarioPermissao);
    // Rights of a user still being inserted wait for the user's own post,
    // which writes them with it.
    cdsUsuarioPermissao->afterPost = [this](CachedView &v) {
        if (cdsConfigUsuarios->state() != CachedView::State::Inserting)
            gravarSeHouverPendentes(v);
    };

    chaveAoInserir(cdsSiscomex, QStringLiteral("COD_SISCOMEX"));
    gravarAoExcluir(cdsSiscomex);
    chaveAoInserir(cdsTexto, QStringLiteral("COD_TEXTO"));
    gravarAoExcluir(cdsTexto);
    // The change-log views have no handlers: deletions wait for the program's end.

    m_iniciais = {cdsImportador, cdsClientes, cdsExportador, cdsConfiguracao, cdsFabricante,
                  cdsTexto, cdsUsuario, cdsSiscomex, cdsDespachante, cdsConfigUsuarios,
                  cdsConfiguracoesCertificado, cdsLog, cdsLog_PRE, cdsLOG_POS, cdsUsuarioPermissao};
    criarVisoesTabelas();
    criarVisoesDUE();
}

TDM::~TDM()
{
    if (!m_conexao.isOpen())
        return;
    gravarPendentes();
}

CachedView *TDM::visao(const QString &nome) const
{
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
        if (progresso)
            progresso(i, total, v->objectName());
        if (v->isOpen())
            continue; // a nested view opens with its master
        try {
            v->open();
        } catch (const DbError &e) {
            throw DbError(QStringLiteral("Não foi possível carregar o sistema - %1: %2").arg(v->objectName(), e.message()),
                          e.codes());
        }
    }
}

db::CachedView *TDM::prepararPesquisa(const QString &tabela, const QStringList &colunas, const QStringList &ordem)
{
    const schema::TabelaDef *t = schema::buscarTabela(tabela.trimmed().toUpper());
    if (!t)
        throw std::invalid_argument(QStringLiteral("Tabela desconhecida na pesquisa: %1").arg(tabela).toStdString());
    QVector<db::FieldDef> campos;
    QStringList nomes;
    for (const QString &c : colunas) {
        const QString nome = c.trimmed().toUpper();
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
        QStringList partes = o.simplified().toUpper().split(QLatin1Char(' '));
        if (partes.isEmpty() || partes.size() > 2 || !schema::existeColuna(t->nome, partes[0])
            || (partes.size() == 2 && partes[1] != QLatin1String("DESC") && partes[1] != QLatin1String("ASC")))
            throw std::invalid_argument(QStringLiteral("Ordem inválida na pesquisa: %1").arg(o).toStdString());
        ordenacao << partes.join(QLatin1Char(' '));
    }
    QString sql = QStringLiteral("select %1 from %2").arg(nomes.join(QStringLiteral(", ")), t->nome);
    if (!ordenacao.isEmpty())
        sql += QStringLiteral(" order by ") + ordenacao.join(QStringLiteral(", "));

    if (cdsPesquisa) {
        m_visoes.removeOne(cdsPesquisa);
        delete cdsPesquisa;
    }
    cdsPesquisa = new CachedView(m_conexao, QStringLiteral("cdsPesquisa"), QString(), sql, campos, this);
    m_visoes.append(cdsPesquisa);
    return cdsPesquisa;
}

void TDM::definirUsuarioPrograma(const QString &usuario)
{
    m_conexao.queryValue(QStringLiteral("select rdb$set_context('USER_SESSION', 'VESTRA_USUARIO', ?) from rdb$database"),
                         {usuario});
}

QStringList TDM::gravarPendentes()
{
    QStringList falhas;
    for (CachedView *v : std::as_const(m_iniciais)) {
        if (v->master() || !v->isOpen() || !v->hasPendingChanges())
            continue;
        try {
            v->applyUpdates();
        } catch (const DbError &e) {
            falhas << e.message();
        }
    }
    return falhas;
}

int TDM::ProximoCodigo(const QString &Tabela, const QString &Campo, const db::KeyScope &Condicao)
{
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
    const db::RowPtr origem = Cds.currentRow();
    if (!origem)
        throw DbError(QStringLiteral("Não há registro para copiar."));
    // Take the source's values first: reopening the process view below may
    // drop the very row being copied.
    QVector<QVariant> valores(Cds.fieldCount());
    for (int i = 0; i < Cds.fieldCount(); ++i)
        valores[i] = Cds.rowValue(*origem, i);

    if (!novoRegistro.isEmpty()) {
        cdsProcesso->close();
        cdsProcesso->setParam(QStringLiteral("NUM_REFERENCIA"), novoRegistro);
        cdsProcesso->open();
        cdsProcesso->setFilter(db::Filter::equals(QStringLiteral("REFERENCIA"), novoRegistro));
    }

    Cds.append();
    const int ultimo = Cds.fieldCount() - Fim;
    for (int i = Inicio; i <= ultimo && i < Cds.fieldCount(); ++i) {
        const db::FieldDef &f = Cds.fields()[i];
        if (f.isStored())
            Cds.setValue(f.name, valores[i]);
    }
    return true;
}

} // namespace vestra
