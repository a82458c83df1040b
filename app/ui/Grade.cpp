#include "app/ui/Grade.h"

#include "platform/db/CachedView.h"
#include "platform/db/ViewModel.h"
#include "platform/io/Numero.h"
#include "platform/prompts/Prompts.h"

#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMessageBox>
#include <QStyledItemDelegate>
#include <QTableView>

namespace vestra {

namespace {

// Qt's own editor for a double is a spin box with two decimals: merely
// opening and leaving a cell would round 12.34567 to 12.35. Numbers are
// edited as their full text instead, and written back only when changed;
// the text is read by the view's one rule for decimal text.
class EditorNumeros : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget *createEditor(QWidget *pai, const QStyleOptionViewItem &opcao, const QModelIndex &indice) const override
    {
        if (!numero(indice))
            return QStyledItemDelegate::createEditor(pai, opcao, indice);
        auto *editor = new QLineEdit(pai);
        editor->setFrame(false);
        return editor;
    }

    void setEditorData(QWidget *editor, const QModelIndex &indice) const override
    {
        auto *linha = qobject_cast<QLineEdit *>(editor);
        if (!linha || !numero(indice))
            return QStyledItemDelegate::setEditorData(editor, indice);
        linha->setText(texto(indice));
    }

    void setModelData(QWidget *editor, QAbstractItemModel *modelo, const QModelIndex &indice) const override
    {
        auto *linha = qobject_cast<QLineEdit *>(editor);
        if (!linha || !numero(indice))
            return QStyledItemDelegate::setModelData(editor, modelo, indice);
        if (linha->text() != texto(indice))
            modelo->setData(indice, linha->text(), Qt::EditRole);
    }

private:
    static bool numero(const QModelIndex &indice)
    {
        return indice.data(Qt::EditRole).typeId() == QMetaType::Double;
    }
    static QString texto(const QModelIndex &indice)
    {
        return io::formatarComMascara(indice.data(Qt::EditRole).toDouble(), QString());
    }
};

void mostrarCursor(QTableView *grade, db::CachedView &visao)
{
    const int linha = visao.currentIndex();
    QItemSelectionModel *sel = grade->selectionModel();
    if (!sel)
        return;
    if (linha < 0 || linha >= grade->model()->rowCount()) {
        sel->clearCurrentIndex();
        return;
    }
    if (sel->currentIndex().row() == linha)
        return;
    const QModelIndex idx = grade->model()->index(linha, qMax(0, sel->currentIndex().column()));
    sel->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

} // namespace

void mostrarColunas(QTableView *grade, const QList<QPair<QString, QString>> &colunas)
{
    auto *modelo = static_cast<db::ViewModel *>(grade->model());
    for (int c = 0; c < modelo->columnCount(); ++c)
        grade->setColumnHidden(c, true);
    for (const auto &col : colunas) {
        const int c = modelo->columnOf(col.first);
        if (c >= 0) {
            grade->setColumnHidden(c, false);
            modelo->setHeaderData(c, Qt::Horizontal, col.second);
        }
    }
}

void ligarGrade(QTableView *grade, db::CachedView &visao, Prompts *prompts)
{
    auto *modelo = new db::ViewModel(visao, grade);
    grade->setModel(modelo);
    grade->setItemDelegate(new EditorNumeros(grade));
    QObject::connect(modelo, &db::ViewModel::editFailed, grade, [grade, prompts](const QString &mensagem) {
        if (prompts)
            prompts->avisar(mensagem);
        else
            QMessageBox::warning(grade->window(), QStringLiteral("Atenção"), mensagem);
    });
    QObject::connect(grade->selectionModel(), &QItemSelectionModel::currentRowChanged, grade,
                     [&visao](const QModelIndex &atual) {
                         if (atual.isValid() && atual.row() != visao.currentIndex())
                             visao.setCurrentIndex(atual.row());
                     });
    QObject::connect(&visao, &db::CachedView::currentChanged, grade, [grade, &visao] { mostrarCursor(grade, visao); });
    QObject::connect(&visao, &db::CachedView::reset, grade, [grade, &visao] { mostrarCursor(grade, visao); });
    mostrarCursor(grade, visao);
}

} // namespace vestra
