#pragma once

// The record buttons every register, code-table and declaration window has:
// first, prior, next, last, insert, edit, save, cancel and delete over one
// cached view. The bar makes the buttons with the window's own object names
// and captions, runs their actions through executarAcao, enables them by the
// view's state and hides what the logged-in user may not do. A window lays
// the buttons out where its form has them: in the bar's own row (adicionar)
// or anywhere else (criar).

#include <QHash>
#include <QString>
#include <QWidget>

#include <functional>

class QAbstractButton;
class QBoxLayout;

namespace vestra {

class Prompts;
class Shell;
namespace db {
class CachedView;
}

enum class AcaoRegistro { Primeiro, Anterior, Proximo, Ultimo, Inserir, Editar, Salvar, Cancelar, Excluir };

class BarraRegistro : public QWidget {
    Q_OBJECT
public:
    enum class Estilo {
        Botao,      // a push button showing its caption
        Ferramenta, // a tool button showing an icon, the caption as its tip
    };

    BarraRegistro(db::CachedView &visao, Prompts &prompts, QWidget *parent);

    // A button for `acao` placed in the bar's row.
    QAbstractButton *adicionar(AcaoRegistro acao, const char *nome, const QString &texto,
                               Estilo estilo = Estilo::Botao);
    // A button for `acao` that the window places itself, as a child of `pai`.
    QAbstractButton *criar(AcaoRegistro acao, const char *nome, const QString &texto, QWidget *pai,
                           Estilo estilo = Estilo::Botao);
    QAbstractButton *botao(AcaoRegistro acao) const { return m_botoes.value(acao); }
    QBoxLayout *linha() const { return m_linha; }

    // Replaces what a button does; by default each button does the view's
    // operation of the same name.
    void aoAcionar(AcaoRegistro acao, std::function<void()> acao_);
    // An extra condition for a button to be enabled, on top of the view's state.
    void habilitarSe(AcaoRegistro acao, std::function<bool()> condicao);

    // Hides the buttons whose right the logged-in user lacks on `registro`
    // ("CLIENTE", "MOEDA", ...); `pesquisar` is the window's search button,
    // which follows the right to consult.
    void aplicarDireitos(Shell &shell, const QString &registro, QWidget *pesquisar = nullptr);

    // Enables each button by the view's state; runs by itself when the view
    // changes state, rows or current row.
    void atualizar();

    // An unsaved edit is never dropped without asking: closing `janela`
    // (title-bar button, "Sair", Esc) or moving a grid to another row asks
    // "Deseja salvar as alterações?"; Sim saves through the bar's Salvar,
    // Não cancels through its Cancelar, Cancelar stays where the user was.
    void protegerJanela(QWidget *janela);
    // The same question, answered; true when the view is left browsing
    // (nothing to ask, saved or discarded), false to stay.
    bool resolverPendencia();

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    void acionar(AcaoRegistro acao);
    bool permitido(AcaoRegistro acao) const;

    db::CachedView &m_visao;
    Prompts &m_prompts;
    QBoxLayout *m_linha;
    QHash<AcaoRegistro, QAbstractButton *> m_botoes;
    QHash<AcaoRegistro, std::function<void()>> m_acoes;
    QHash<AcaoRegistro, std::function<bool()>> m_condicoes;
    QWidget *m_janela = nullptr;
};

} // namespace vestra
