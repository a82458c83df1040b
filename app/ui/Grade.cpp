/*
 * Binds a QTableView to a db::CachedView and prepares the grid for reading and editing. ligarGrade
 * installs custom headers, a ViewModel, the number editor and an AjusteColunas. It then keeps the
 * grid's row and the view's cursor in step: mostrarCursor runs one way and setCurrentIndex the
 * other, and a per-view guard from guardas() is asked before a row being edited is left.
 * AjusteColunas caches content widths until model changes mark them stale, stores dragged widths
 * in QSettings, and shrinks the field named by cederLargura first when space runs out.
 */
#include "app/ui/Grade.h"

#include "platform/db/CachedView.h"
#include "platform/db/ViewModel.h"
#include "platform/io/Numero.h"
#include "platform/prompts/Prompts.h"

#include <QEvent>
#include <QGuiApplication>
#include <QHash>
#include <QHeaderView>
#include <QHelpEvent>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QRegularExpression>
#include <QSettings>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolTip>

namespace vestra {

namespace {

// Qt's own editor for a double is a spin box with two decimals: merely
// opening and leaving a cell would round 12.34567 to 12.35. Numbers are
// edited as their full text instead, and written back only when changed;
// the text is read by the view's one rule for decimal text.
class EditorNumeros : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Only cells whose edit value is a double get the frameless line edit; every other type keeps
    // the stock editor.
    QWidget *createEditor(QWidget *pai, const QStyleOptionViewItem &opcao, const QModelIndex &indice) const override
    {
        if (!numero(indice))
            return QStyledItemDelegate::createEditor(pai, opcao, indice);
        auto *editor = new QLineEdit(pai);
        editor->setFrame(false);
        return editor;
    }

    // The editor starts with exactly the text texto() gives, so setModelData can recognise an
    // untouched cell by comparing against it.
    void setEditorData(QWidget *editor, const QModelIndex &indice) const override
    {
        auto *linha = qobject_cast<QLineEdit *>(editor);
        if (!linha || !numero(indice))
            return QStyledItemDelegate::setEditorData(editor, indice);
        linha->setText(texto(indice));
    }

    // An unchanged text never reaches setData, so leaving a cell keeps the stored double as it
    // was. A changed one is passed to the model as text, not as a double.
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
        // The same delegate serves every column, so each method checks the EditRole value's type
        // again.
        return indice.data(Qt::EditRole).typeId() == QMetaType::Double;
    }
    static QString texto(const QModelIndex &indice)
    {
        // The editor's starting text and the comparison in setModelData both come from this one
        // call, so the two always agree.
        return io::formatarComMascara(indice.data(Qt::EditRole).toDouble(), QString());
    }
};
// Holds one guard per view address and is shared by every grid bound to that view. Entries leave
// when a null guard is set or the view is destroyed.
QHash<const db::CachedView *, std::function<bool()>> &guardas()
{
    static QHash<const db::CachedView *, std::function<bool()>> g;
    return g;
}

// Moves the grid's selection to the view's current row. A row outside the model clears the current
// index instead. The current column is kept while visible; otherwise the column under the header's
// left edge is used, or column 0 when none is there.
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
    int coluna = sel->currentIndex().column();
    if (coluna < 0 || grade->isColumnHidden(coluna))
        coluna = grade->horizontalHeader()->logicalIndexAt(0);
    const QModelIndex idx = grade->model()->index(linha, qMax(0, coluna));
    // setCurrentIndex runs only when the row changes, so a repeated call emits no new
    // currentRowChanged. A row that is already current but unselected is just selected again.
    if (sel->currentIndex().row() != linha)
        sel->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    else if (!sel->isRowSelected(linha))
        sel->select(idx, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    grade->scrollTo(idx);
}

// Stamps are kept as "yyyymmddhhmmss" texts; people read them as dates.
class DelegadoCarimbo : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Only string values are reformatted; textoCarimbo returns non-stamp texts unchanged, and
    // other types take the stock display.
    QString displayText(const QVariant &valor, const QLocale &local) const override
    {
        if (valor.typeId() == QMetaType::QString)
            return textoCarimbo(valor.toString());
        return QStyledItemDelegate::displayText(valor, local);
    }
};

// A stamp is a text or fixed-text field of exactly 14 characters named ALTERACAO or CRIACAO. Other
// names or sizes display as stored.
bool ehCarimbo(const db::FieldDef &f)
{
    return (f.type == db::FieldType::Text || f.type == db::FieldType::FixedText) && f.size == 14
           && (f.name == QLatin1String("ALTERACAO") || f.name == QLatin1String("CRIACAO"));
}

// This dynamic property on the grid holds the field name set by cederLargura, and colunaQueCede
// reads it on each layout.
const char *const kCampoQueCede = "vestraCampoQueCede";

// A cell whose text does not fit shows it whole as its tooltip (a refusal
// reason, when the row has one, comes first).
class DicaTextoCortado : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    bool helpEvent(QHelpEvent *evento, QAbstractItemView *vista, const QStyleOptionViewItem &opcao,
                   const QModelIndex &indice) override
    {
        if (evento && evento->type() == QEvent::ToolTip && !indice.data(Qt::ToolTipRole).isValid()) {
            const QString texto = indice.data(Qt::DisplayRole).toString();
            // Text counts as cut once its width plus 8 pixels exceeds the cell. For example, a
            // 95-pixel text in a 100-pixel cell gets the tooltip.
            if (opcao.fontMetrics.horizontalAdvance(texto) + 8 > opcao.rect.width()) {
                QToolTip::showText(evento->globalPos(), texto, vista);
                return true;
            }
        }
        return QStyledItemDelegate::helpEvent(evento, vista, opcao, indice);
    }
};

// Sizes the columns of one grid, and keeps the widths the user sets.
class AjusteColunas : public QObject {
public:
    // The grid is the QObject parent, so the adjuster dies with the grid. The model must already
    // be set, because its signals are connected here, and each one marks the cached widths stale.
    AjusteColunas(QTableView *grade) : QObject(grade), m_grade(grade)
    {
        setObjectName(QStringLiteral("ajusteColunas"));
        grade->installEventFilter(this);
        // The viewport's own size is final only once it was resized itself.
        grade->viewport()->installEventFilter(this);
        QHeaderView *h = grade->horizontalHeader();
        h->setSectionResizeMode(QHeaderView::Interactive);
        h->setStretchLastSection(false);
        h->setResizeContentsPrecision(100);
        connect(h, &QHeaderView::sectionResized, this, [this](int coluna, int, int largura) {
            // Only a width the user drags is kept; the header resizes
            // sections itself when columns are shown or moved.
            if (!m_ajustando && m_grade->isVisible() && (QGuiApplication::mouseButtons() & Qt::LeftButton))
                guardar(coluna, largura);
        });
        QAbstractItemModel *m = grade->model();
        connect(m, &QAbstractItemModel::modelReset, this, &AjusteColunas::sujar);
        connect(m, &QAbstractItemModel::layoutChanged, this, &AjusteColunas::sujar);
        connect(m, &QAbstractItemModel::rowsInserted, this, &AjusteColunas::sujar);
        connect(m, &QAbstractItemModel::headerDataChanged, this, &AjusteColunas::sujar);
    }

    // Forces the next ajustar to measure again. While the grid is hidden the work waits for the
    // Show event, which queues an ajustar.
    void sujar()
    {
        m_sujo = true;
        if (m_grade->isVisible())
            ajustar();
    }

    // Measures only when stale: each visible column gets the larger of its header hint and content
    // width, capped at 600. Then each cached column is sized, with a stored width taking
    // precedence. The widest unsaved text column takes any free viewport width: a 900-pixel
    // viewport with columns of 200, 150 and a 300-pixel text column leaves 250, so the text column
    // becomes 550.
    void ajustar()
    {
        QHeaderView *h = m_grade->horizontalHeader();
        if (m_sujo) {
            m_conteudo.clear();
            for (int c = 0; c < h->count(); ++c)
                if (!m_grade->isColumnHidden(c))
                    m_conteudo.insert(c, qMin(qMax(h->sectionSizeHint(c), larguraConteudo(c)), 600));
            m_sujo = false;
        }
        // m_ajustando keeps the sectionResized handler from storing these programmatic sizes as
        // user widths.
        m_ajustando = true;
        const QSettings cfg = configuracao();
        int soma = 0, larga = -1, maior = 0;
        for (auto it = m_conteudo.cbegin(); it != m_conteudo.cend(); ++it) {
            if (m_grade->isColumnHidden(it.key()))
                continue;
            int largura = it.value();
            // A stored width wins and keeps its column out of the choice of the column that takes
            // the free width.
            const int salva = cfg.value(chave(it.key()), 0).toInt();
            if (salva > 0)
                largura = salva;
            else if (ehTexto(it.key()) && largura > maior) {
                maior = largura;
                larga = it.key();
            }
            h->resizeSection(it.key(), largura);
            soma += largura;
        }
        // This is computed before the widening, so a negative value means the columns overflow the
        // viewport.
        const int livre = m_grade->viewport()->width() - soma;
        if (livre > 0 && larga >= 0)
            h->resizeSection(larga, h->sectionSize(larga) + livre);
        // Too narrow for every column: the one that gives way is cut down
        // (to a few characters at least, its caption cut too) before the
        // grid has to scroll sideways.
        const int cede = colunaQueCede();
        // The column shrinks by the overflow, never below "Wwww" plus 16 pixels, and only when no
        // width is stored for it. For example, an overflow of 120 on a 300-pixel column leaves
        // 180.
        if (livre < 0 && cede >= 0 && !m_grade->isColumnHidden(cede) && cfg.value(chave(cede), 0).toInt() <= 0) {
            const int minimo = m_grade->fontMetrics().horizontalAdvance(QStringLiteral("Wwww")) + 16;
            h->resizeSection(cede, qMax(minimo, h->sectionSize(cede) + livre));
        }
        m_ajustando = false;
    }

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        // Both events are handled by adiarAjuste, and the filter returns false so the grid still
        // processes them itself.
        if ((o == m_grade && e->type() == QEvent::Show) || (o == m_grade->viewport() && e->type() == QEvent::Resize))
            adiarAjuste();
        return false;
    }

private:
    // Once the layout has settled: resizing columns inside a resize may show
    // or hide a scroll bar and resize the viewport again.
    void adiarAjuste()
    {
        // Several resizes that arrive before the queued call runs collapse into one ajustar.
        if (m_adiado)
            return;
        m_adiado = true;
        QMetaObject::invokeMethod(this, [this] {
            m_adiado = false;
            ajustar();
        }, Qt::QueuedConnection);
    }

    // The widest text among the first rows (enough to judge a column).
    int larguraConteudo(int coluna) const
    {
        const QAbstractItemModel *m = m_grade->model();
        const QFontMetrics fm = m_grade->fontMetrics();
        // At most 300 rows are read. Each text is taken as the column's own styled delegate would
        // display it, so stamps are measured as dates. The result is the widest text plus 16
        // pixels.
        const int n = qMin(m->rowCount(), 300);
        int maior = 0;
        for (int r = 0; r < n; ++r) {
            const QModelIndex i = m->index(r, coluna);
            QString t = m->data(i).toString();
            if (auto *d = m_grade->itemDelegateForColumn(coluna))
                if (auto *sd = qobject_cast<QStyledItemDelegate *>(d))
                    t = sd->displayText(m->data(i), QLocale());
            maior = qMax(maior, fm.horizontalAdvance(t));
        }
        return maior + 16;
    }

    // Gives -1 when there is no name or no ViewModel; otherwise it is whatever columnOf returns
    // for the name.
    int colunaQueCede() const
    {
        const QString nome = m_grade->property(kCampoQueCede).toString();
        auto *modelo = qobject_cast<db::ViewModel *>(m_grade->model());
        return nome.isEmpty() || !modelo ? -1 : modelo->columnOf(nome);
    }

    // Picks the columns that may take the free width: text, fixed-text and memo fields, except
    // stamps. A column with no matching field counts as text when it has a caption, and any column
    // does when the model is not a ViewModel.
    bool ehTexto(int coluna) const
    {
        auto *modelo = qobject_cast<db::ViewModel *>(m_grade->model());
        if (!modelo)
            return true;
        const QString nome = modelo->headerData(coluna, Qt::Horizontal, Qt::EditRole).toString();
        for (const db::FieldDef &f : modelo->view().fields())
            if (modelo->columnOf(f.name) == coluna)
                return (f.type == db::FieldType::Text || f.type == db::FieldType::FixedText
                        || f.type == db::FieldType::Memo)
                       && !ehCarimbo(f);
        return !nome.isEmpty();
    }

    QString campo(int coluna) const
    {
        if (auto *modelo = qobject_cast<db::ViewModel *>(m_grade->model()))
            for (const db::FieldDef &f : modelo->view().fields())
                if (modelo->columnOf(f.name) == coluna)
                    return f.name;
        return QString::number(coluna);
    }

    // The key has the form "window/grid.field". The window's class name is used when it has no
    // object name, and the column number when no field matches. Keying by field keeps a width with
    // its field when columns move.
    QString chave(int coluna) const
    {
        QString janela = m_grade->window()->objectName();
        if (janela.isEmpty())
            janela = QString::fromLatin1(m_grade->window()->metaObject()->className());
        return janela + QLatin1Char('/') + m_grade->objectName() + QLatin1Char('.') + campo(coluna);
    }

    // Widths belong to the workstation and its user, not to the database.
    static QSettings configuracao()
    {
        // Uses one INI file per user, shared by every grid and opened anew for each read or write.
        return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("vestra"),
                         QStringLiteral("grades"));
    }

    // Called on each drag step; the local QSettings writes the value back when it is destroyed.
    void guardar(int coluna, int largura)
    {
        QSettings cfg = configuracao();
        cfg.setValue(chave(coluna), largura);
    }

    QTableView *m_grade;
    // Holds the measured width per visible logical column, reused until sujar marks it stale.
    QHash<int, int> m_conteudo;
    // Starts true so that the first ajustar measures.
    bool m_sujo = true;
    bool m_ajustando = false;
    bool m_adiado = false;
};

// The stock header measures the caption of up to 200 sections each time the
// grid's geometry changes (a model set, a column shown, moved or captioned),
// and only the largest of them is used. Every caption here is one line in
// the grid's header font, so one section gives the height of a horizontal
// header and the last row number the width of a vertical one; a caption
// broken into lines still counts.
class CabecalhoGrade : public QHeaderView {
public:
    CabecalhoGrade(Qt::Orientation orientacao, QWidget *pai) : QHeaderView(orientacao, pai)
    {
        setSectionsClickable(true);
        setHighlightSections(true);
    }

    // A vertical header is sized by its last visible section; with 1500 rows, only row 1500's
    // number is measured. A horizontal header measures the first visible section in visual order
    // plus any section whose caption holds a line break.
    QSize sizeHint() const override
    {
        QSize dica(0, 0);
        const QAbstractItemModel *m = model();
        if (!m)
            return dica;
        const int n = count();
        if (orientation() == Qt::Vertical) {
            for (int i = n - 1; i >= 0; --i)
                if (!isSectionHidden(i))
                    return sectionSizeFromContents(i);
            return dica;
        }
        bool primeira = true;
        for (int i = 0; i < n; ++i) {
            const int l = logicalIndex(i);
            if (isSectionHidden(l))
                continue;
            if (primeira || m->headerData(l, Qt::Horizontal).toString().contains(QLatin1Char('\n'))) {
                dica = dica.expandedTo(sectionSizeFromContents(l));
                primeira = false;
            }
        }
        return dica;
    }
};

// Captions each model column that matches a view field through legendaColuna, and gives stamp
// columns the date delegate, which the grid owns.
void legendar(QTableView *grade)
{
    auto *modelo = qobject_cast<db::ViewModel *>(grade->model());
    if (!modelo)
        return;
    for (const db::FieldDef &f : modelo->view().fields()) {
        const int c = modelo->columnOf(f.name);
        if (c < 0)
            continue;
        modelo->setHeaderData(c, Qt::Horizontal, legendaColuna(f.name));
        if (ehCarimbo(f))
            grade->setItemDelegateForColumn(c, new DelegadoCarimbo(grade));
    }
}

} // namespace

// Lookup ignores case and surrounding blanks, so " nome " finds "Nome". Unknown names of up to six
// characters without underscores stay upper case, and an empty name comes back empty. Others are
// lowered, with underscores turned into blanks and the first letter capitalised: DATA_EMISSAO
// becomes "Data emissao".
QString legendaColuna(const QString &campo)
{
    static const QHash<QString, QString> conhecidas = {
        {QStringLiteral("CODIGO"), QStringLiteral("Código")},
        {QStringLiteral("DESCRICAO"), QStringLiteral("Descrição")},
        {QStringLiteral("DESCRICAO_RESUMIDA"), QStringLiteral("Descrição resumida")},
        {QStringLiteral("NOME"), QStringLiteral("Nome")},
        {QStringLiteral("NOME_RES"), QStringLiteral("Nome resumido")},
        {QStringLiteral("REFERENCIA"), QStringLiteral("Referência")},
        {QStringLiteral("REF_CLIENTE"), QStringLiteral("Ref. cliente")},
        {QStringLiteral("COD_PROCESSO"), QStringLiteral("Código")},
        {QStringLiteral("NCM_DESTAQUE"), QStringLiteral("Destaque")},
        {QStringLiteral("UNIDADE_MEDIDA"), QStringLiteral("Unid. medida")},
        {QStringLiteral("REGISTRO_DESPACHANTE"), QStringLiteral("Registro")},
        {QStringLiteral("ARQUIVO"), QStringLiteral("Arquivo")},
        {QStringLiteral("COD_CONFIGURACOES_CERT"), QStringLiteral("Código")},
        {QStringLiteral("CODIGO_EXPORTADOR"), QStringLiteral("Código")},
        {QStringLiteral("COD_TEXTO"), QStringLiteral("Código")},
        {QStringLiteral("ALTERACAO"), QStringLiteral("Alteração")},
        {QStringLiteral("CRIACAO"), QStringLiteral("Criação")},
        {QStringLiteral("USUARIO"), QStringLiteral("Usuário")},
        {QStringLiteral("TABELA"), QStringLiteral("Tabela")},
        {QStringLiteral("CAMPO"), QStringLiteral("Campo")},
        {QStringLiteral("VALOR"), QStringLiteral("Valor")},
        {QStringLiteral("SIGLA"), QStringLiteral("Sigla")},
        {QStringLiteral("SIMBOLO"), QStringLiteral("Símbolo")},
        {QStringLiteral("ORGAO_RF"), QStringLiteral("Órgão RF")},
    };
    const QString nome = campo.trimmed().toUpper();
    if (const auto it = conhecidas.constFind(nome); it != conhecidas.cend())
        return it.value();
    // Acronyms (NCM, CNPJ, CPF, CFOP, UF) read as they are.
    if (nome.size() <= 6 && !nome.contains(QLatin1Char('_')))
        return nome;
    QString r = nome.toLower().replace(QLatin1Char('_'), QLatin1Char(' '));
    if (!r.isEmpty())
        r[0] = r[0].toUpper();
    return r;
}

// Needs exactly 14 digits after trimming. The digits are only reordered, with no range check:
// "12345678901234" becomes "78/56/1234 90:12:34".
QString textoCarimbo(const QString &carimbo)
{
    static const QRegularExpression forma(QStringLiteral("^(\\d{4})(\\d{2})(\\d{2})(\\d{2})(\\d{2})(\\d{2})$"));
    const auto m = forma.match(carimbo.trimmed());
    if (!m.hasMatch())
        return carimbo;
    return QStringLiteral("%1/%2/%3 %4:%5:%6")
        .arg(m.captured(3), m.captured(2), m.captured(1), m.captured(4), m.captured(5), m.captured(6));
}

// The guard is keyed by the view's address and replaces any earlier guard for that view.
void definirGuardaDeLinha(db::CachedView &visao, std::function<bool()> guarda)
{
    if (guarda)
        guardas().insert(&visao, std::move(guarda));
    else
        guardas().remove(&visao);
}

// Does nothing for a grid that ligarGrade did not prepare.
void ajustarColunas(QTableView *grade)
{
    // Found by name: the class has no meta-object of its own to be cast to.
    if (auto *a = grade->findChild<QObject *>(QStringLiteral("ajusteColunas"), Qt::FindDirectChildrenOnly))
        static_cast<AjusteColunas *>(a)->sujar();
}

// The property is set before the new layout so that colunaQueCede finds it. Only that column gets
// the tooltip delegate. An unknown field still sets the property, but ajustar finds no column for
// it.
void cederLargura(QTableView *grade, const QString &campo)
{
    grade->setProperty(kCampoQueCede, campo);
    if (auto *modelo = qobject_cast<db::ViewModel *>(grade->model())) {
        const int c = modelo->columnOf(campo);
        if (c >= 0)
            grade->setItemDelegateForColumn(c, new DicaTextoCortado(grade));
    }
    ajustarColunas(grade);
}

// Hides every column, then shows the listed ones with the given captions, which overwrite the
// captions set by legendar. Names the model lacks are skipped.
void mostrarColunas(QTableView *grade, const QList<QPair<QString, QString>> &colunas)
{
    auto *modelo = static_cast<db::ViewModel *>(grade->model());
    for (int c = 0; c < modelo->columnCount(); ++c)
        grade->setColumnHidden(c, true);
    QHeaderView *h = grade->horizontalHeader();
    for (int i = 0; i < colunas.size(); ++i) {
        const int c = modelo->columnOf(colunas[i].first);
        if (c < 0)
            continue;
        grade->setColumnHidden(c, false);
        modelo->setHeaderData(c, Qt::Horizontal, colunas[i].second);
        // Moving a section to position i leaves positions before i untouched, so the listed fields
        // keep the list's order.
        h->moveSection(h->visualIndex(c), i);
    }
    ajustarColunas(grade);
}

// AjusteColunas and legendar read the model, so both come after setModel.
void ligarGrade(QTableView *grade, db::CachedView &visao, Prompts *prompts)
{
    grade->setHorizontalHeader(new CabecalhoGrade(Qt::Horizontal, grade));
    grade->setVerticalHeader(new CabecalhoGrade(Qt::Vertical, grade));
    auto *modelo = new db::ViewModel(visao, grade);
    grade->setModel(modelo);
    grade->setItemDelegate(new EditorNumeros(grade));
    // Messages go to prompts when given; otherwise a warning box opens over the grid's window.
    QObject::connect(modelo, &db::ViewModel::editFailed, grade, [grade, prompts](const QString &mensagem) {
        if (prompts)
            prompts->avisar(mensagem);
        else
            QMessageBox::warning(grade->window(), QStringLiteral("Atenção"), mensagem);
    });
    grade->setWordWrap(false);
    grade->setTextElideMode(Qt::ElideRight);
    grade->setSelectionBehavior(QAbstractItemView::SelectRows);
    grade->setSelectionMode(QAbstractItemView::SingleSelection);
    QHeaderView *v = grade->verticalHeader();
    v->setSectionResizeMode(QHeaderView::Fixed);
    // Rows have a fixed height of one text line plus 6 pixels.
    v->setDefaultSectionSize(grade->fontMetrics().height() + 6);
    v->setMinimumSectionSize(grade->fontMetrics().height() + 2);
    legendar(grade);
    new AjusteColunas(grade);

    // The QPointer covers the queued call below, which may run after the grid is gone.
    QPointer<QTableView> alvo(grade);
    QObject::connect(grade->selectionModel(), &QItemSelectionModel::currentRowChanged, grade,
                     [alvo, &visao](const QModelIndex &atual) {
                         // Moves back to the view's own row are ignored; mostrarCursor causes
                         // these.
                         if (!atual.isValid() || atual.row() == visao.currentIndex())
                             return;
                         const auto guarda = guardas().value(&visao);
                         // The guard is asked only when the view is not Browsing. A refusal leaves
                         // the view's cursor where it was.
                         if (guarda && visao.state() != db::CachedView::State::Browsing && !guarda()) {
                             // Back to the row being edited, once the click is done.
                             QMetaObject::invokeMethod(alvo, [alvo, &visao] {
                                 if (alvo)
                                     mostrarCursor(alvo, visao);
                             }, Qt::QueuedConnection);
                             return;
                         }
                         // Only rows the view holds move its cursor.
                         if (atual.row() < visao.recordCount())
                             visao.setCurrentIndex(atual.row());
                     });
    // A cursor move or reset from anywhere reselects the view's row.
    QObject::connect(&visao, &db::CachedView::currentChanged, grade, [grade, &visao] { mostrarCursor(grade, visao); });
    QObject::connect(&visao, &db::CachedView::reset, grade, [grade, &visao] { mostrarCursor(grade, visao); });
    // There is no context object, so this runs whenever the view is destroyed. It drops the guard
    // so that a later view at the same address does not inherit it.
    QObject::connect(&visao, &QObject::destroyed, [p = &visao] { guardas().remove(p); });
    // Makes the first sync, before any signal arrives.
    mostrarCursor(grade, visao);
}

} // namespace vestra
