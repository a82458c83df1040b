#pragma once

#include <QDialog>
#include <QHash>
#include <QStringList>

#include <functional>

class QMenu;
class QMenuBar;
class QAction;

namespace vestra {

class Shell;
class TDM;
class TfrmPrincipal;

// Menu entries (by object name) whose windows are built: each is run through
// the general error report when chosen. Entries without one stay disabled.
using AcoesMenu = QHash<QString, std::function<void(TfrmPrincipal &)>>;

// The main window: a menu, a tool bar with the exit button, pictures and a
// status bar. Entries are enabled or shown by the user's rights and by the
// sibling programs in the program folder, once, when the window shows.
class TfrmPrincipal : public QDialog {
    Q_OBJECT
public:
    // Opens the homepage in the browser, or says that none could.
    void abrirHomepage();
    TfrmPrincipal(Shell &shell, TDM &dm, AcoesMenu acoes = {}, QWidget *parent = nullptr);

    Shell &shell() const { return m_shell; }
    TDM &dm() const { return m_dm; }

    QAction *item(const QString &objectName) const; // a menu entry or submenu
    // Keys of the actions given that name no entry of the menu (a misspelt
    // key would otherwise leave its entry disabled without a word).
    QStringList acoesSemEntrada() const;

    // Sibling program in the program folder ("" when absent).
    QString programaIrmao(const QString &nome) const;

    void done(int r) override;

protected:
    void showEvent(QShowEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    QMenu *submenu(QWidget *pai, const QString &nome, const QString &titulo, const QString &acesso = {});
    QAction *entrada(QMenu *menu, const QString &nome, const QString &titulo, const QString &acesso = {});
    void montarMenu();
    void aplicarAcessos();
    bool concedido(const QString &flag) const;
    void iniciarIrmao(const QString &programa, bool comBanco);

    Shell &m_shell;
    TDM &m_dm;
    AcoesMenu m_acoes;
    QMenuBar *m_menu = nullptr;
    QHash<QString, QAction *> m_itens;
    QHash<QString, QString> m_acessos; // object name -> gate flag
    bool m_acessosAplicados = false;
    bool m_fechando = false;
};

} // namespace vestra
