/*
 * User rights held in USUARIOS_PERMISSAO and in the data module's users views. direitosDoRegistro
 * reads one user's rights for one register inside a read-only transaction. acessoTotal,
 * negarTodosAcessos and duplicarAcesso act on the current row of cdsConfigUsuarios and on
 * cdsUsuarioPermissao, whose rows the code treats as those of that current user.
 */
#include "app/core/Usuarios.h"

#include "app/core/TDM.h"
#include "platform/db/CachedView.h"

namespace vestra {

const QStringList &registrosAcessoTotal()
{
    // A function-local static, built once on the first call and returned by reference to every
    // caller.
    static const QStringList r = {
        QStringLiteral("CLIENTE"), QStringLiteral("DESPESA"), QStringLiteral("DESPACHANTE"),
        QStringLiteral("EXPORTADOR"), QStringLiteral("FABRICANTE"), QStringLiteral("IMPORTADOR"),
        QStringLiteral("PADRAO_RE_CAPA"), QStringLiteral("PRODUTOS"), QStringLiteral("SINDICATO"),
        QStringLiteral("TEXTOS"), QStringLiteral("CFOP"), QStringLiteral("ENQUADRAMENTO"), QStringLiteral("ESPECIE"),
        QStringLiteral("ESTADOS"), QStringLiteral("DOCUMENTO_INSTRUTIVO"), QStringLiteral("INCOTERMS"),
        QStringLiteral("INSTRUMENTO_NEGOCIACAO"), QStringLiteral("MODALIDADE_TRANSACAO"), QStringLiteral("MOEDA"),
        QStringLiteral("NCM"), QStringLiteral("NALADI"), QStringLiteral("PAISES"), QStringLiteral("RECINTO"),
        QStringLiteral("SITUACAO_ESPECIAIS"), QStringLiteral("UNID_MEDIDA_ESTATISTICA"), QStringLiteral("RECINTO"),
        QStringLiteral("VIA DE TRANSPORTE"),
    };
    return r;
}

Direitos direitosDoRegistro(db::Connection &conexao, int codigoUsuario, const QString &registro)
{
    Direitos d;
    db::Transaction tx(conexao, db::Transaction::Mode::ReadOnly);
    db::Statement st(tx, QStringLiteral("select CONSULTAR, INSERIR, EDITAR, EXCLUIR from USUARIOS_PERMISSAO "
                                        "where USUARIOS = ? and TABELA = ? order by COD_PERMISSAO"));
    st.bindAll({codigoUsuario, registro});
    st.execute();
    // Only the first row in COD_PERMISSAO order counts. With no row, the defaults of Direitos
    // (every right granted) are returned. Any value other than exactly "N", including null or "n",
    // grants the right.
    if (st.fetch()) {
        auto concedido = [&](int i) { return st.value(i).toString() != QLatin1String("N"); };
        d.consultar = concedido(0);
        d.inserir = concedido(1);
        d.editar = concedido(2);
        d.excluir = concedido(3);
    }
    tx.commit();
    return d;
}

void acessoTotal(TDM &dm)
{
    db::CachedView &usuarios = *dm.cdsConfigUsuarios;
    db::CachedView &p = *dm.cdsUsuarioPermissao;
    // With no user row, nothing is changed.
    if (usuarios.recordCount() == 0)
        return;
    if (usuarios.state() == db::CachedView::State::Browsing)
        usuarios.edit();
    // Every flag that gates the main menu, as well as every register.
    for (const db::FieldDef &f : usuarios.fields())
        if (f.isStored() && f.name.startsWith(QLatin1String("ACESSO_")))
            usuarios.setValue(f.name, QStringLiteral("S"));
    // The user's flags are posted before the rights are rewritten.
    usuarios.post();
    // Each pass deletes the first row until none are left, rather than walking the rows while
    // removing them.
    while (p.recordCount() > 0) {
        p.first();
        p.remove();
    }
    for (const QString &registro : registrosAcessoTotal()) {
        p.append();
        p.setValue(QStringLiteral("TABELA"), registro);
        for (const char *c : {"CONSULTAR", "INSERIR", "EDITAR", "EXCLUIR"})
            p.setValue(QString::fromLatin1(c), QStringLiteral("S"));
        p.post();
    }
    // Posting the rights put the user row back into editing for their stamp.
    if (usuarios.state() != db::CachedView::State::Browsing)
        usuarios.post();
}

void negarTodosAcessos(TDM &dm)
{
    db::CachedView &u = *dm.cdsConfigUsuarios;
    // Neither edit nor post is called here, so the row must already be editable and the caller
    // decides when it is saved; duplicarAcesso calls this right after append.
    for (const db::FieldDef &f : u.fields())
        if (f.isStored() && f.name.startsWith(QLatin1String("ACESSO_")))
            u.setValue(f.name, QStringLiteral("N"));
}

void duplicarAcesso(TDM &dm, int codigoOrigem)
{
    struct Permissao {
        QVariant tabela, consultar, inserir, editar, excluir;
    };
    // The source rights are read into memory in their own read-only transaction, which is
    // committed and closed before either view changes.
    QList<Permissao> copias;
    {
        db::Transaction tx(dm.conexao(), db::Transaction::Mode::ReadOnly);
        db::Statement st(tx, QStringLiteral("select TABELA, CONSULTAR, INSERIR, EDITAR, EXCLUIR from "
                                            "USUARIOS_PERMISSAO where USUARIOS = ? order by COD_PERMISSAO"));
        st.bindAll({codigoOrigem});
        st.execute();
        while (st.fetch())
            copias.append({st.value(0), st.value(1), st.value(2), st.value(3), st.value(4)});
        tx.commit();
    }
    db::CachedView &u = *dm.cdsConfigUsuarios;
    // The new user row is left being inserted. Its copied permission rows are posted while the
    // user row is still pending, and each value is carried over as read, nulls included.
    u.append();
    negarTodosAcessos(dm);
    db::CachedView &p = *dm.cdsUsuarioPermissao;
    for (const Permissao &c : copias) {
        p.append();
        p.setValue(QStringLiteral("TABELA"), c.tabela);
        p.setValue(QStringLiteral("CONSULTAR"), c.consultar);
        p.setValue(QStringLiteral("INSERIR"), c.inserir);
        p.setValue(QStringLiteral("EDITAR"), c.editar);
        p.setValue(QStringLiteral("EXCLUIR"), c.excluir);
        p.post();
    }
}

} // namespace vestra
