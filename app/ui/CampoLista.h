#pragma once

// A read-only field that shows a stored text and drops down a list of
// choices. The list is read the first time it drops down, so a page with
// many such fields opens without reading any list (a source with nothing to
// give yet is asked again next time); the field costs about as
// much to build and paint as a plain text field (an editable combo box costs
// many times more).

#include <QLineEdit>
#include <QList>
#include <QPair>
#include <QVariant>

#include <functional>

class QAbstractItemModel;
class QCompleter;
class QStandardItemModel;

namespace vestra {

class CampoLista : public QLineEdit {
    Q_OBJECT
public:
    // The choices as (text shown, data given back when chosen).
    using Fonte = std::function<QList<QPair<QString, QVariant>>()>;

    explicit CampoLista(Fonte fonte, QWidget *pai = nullptr);

    // Drops the list down, the row of the field's text current. A click on
    // the field or its arrow, Alt+Down and F4 do the same.
    void abrirLista();
    // The choices read so far; null until the list first dropped down.
    QAbstractItemModel *lista() const;

signals:
    // A choice was taken (click or Enter in the list). The field's text is
    // not changed here: the owner writes the choice and shows what was stored.
    void escolhido(const QVariant &dado);

protected:
    void mousePressEvent(QMouseEvent *evento) override;
    void keyPressEvent(QKeyEvent *evento) override;

private:
    Fonte m_fonte;
    QStandardItemModel *m_modelo = nullptr;
    QCompleter *m_completer = nullptr;
};

} // namespace vestra
