/*
 * Sets up the application's style, language and number formats, draws the program's name picture
 * and reads the homepage address. configurarAplicacao installs EstiloVestra and then calls
 * configurarIdioma, which first sets the default locale through definirFormatos and then loads
 * Qt's translations.
 */
#include "app/ui/Aparencia.h"

#include "platform/io/IniFile.h"

#include <QApplication>
#include <QGroupBox>
#include <QLibraryInfo>
#include <QLinearGradient>
#include <QLocale>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOption>
#include <QTranslator>

namespace vestra {

void configurarIdioma(QApplication &app)
{
    definirFormatos();
    const QString pasta = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // A translation that fails to load from Qt's translations folder is deleted at once rather
    // than left as an unused child of the application.
    for (const QString &nome : {QStringLiteral("qtbase_pt_BR"), QStringLiteral("qt_pt_BR")}) {
        auto *t = new QTranslator(&app);
        if (t->load(nome, pasta))
            app.installTranslator(t);
        else
            delete t;
    }
}

namespace {

// The platform's style, with two frames drawn plainly where the base style
// is Fusion: a text field's (Fusion strokes an antialiased rounded path) and
// a group box's (Fusion stretches a picture over it). A page of a hundred
// fields in fifteen groups spent most of its painting on those two. The
// colours are Fusion's own.
class EstiloVestra : public QProxyStyle {
public:
    void drawPrimitive(PrimitiveElement elemento, const QStyleOption *opcao, QPainter *p,
                       const QWidget *widget) const override
    {
        // Compared by the base style's name, so under any other platform style every primitive
        // goes to QProxyStyle unchanged.
        if (baseStyle()->name() == QLatin1String("fusion")) {
            const auto *quadro = qstyleoption_cast<const QStyleOptionFrame *>(opcao);
            // Only framed fields (lineWidth above zero) are drawn here; a frameless field keeps
            // the base drawing.
            if (elemento == PE_PanelLineEdit && quadro && quadro->lineWidth > 0) {
                campo(opcao, p);
                return;
            }
            if (elemento == PE_FrameGroupBox) {
                grupo(opcao, p, qobject_cast<const QGroupBox *>(widget));
                return;
            }
        }
        QProxyStyle::drawPrimitive(elemento, opcao, p, widget);
    }

private:
    // Lines as filled one-pixel rectangles: the painter's fastest path
    // (stroking a rectangle costs it some fifty times more).
    static void contorno(QPainter *p, const QRect &r, const QColor &cor)
    {
        p->fillRect(r.left(), r.top(), r.width(), 1, cor);
        p->fillRect(r.left(), r.bottom(), r.width(), 1, cor);
        // The side lines skip the top and bottom pixels the two horizontal lines already filled:
        // in a 20-pixel-high field each side is 18 pixels long.
        p->fillRect(r.left(), r.top() + 1, 1, r.height() - 2, cor);
        p->fillRect(r.right(), r.top() + 1, 1, r.height() - 2, cor);
    }

    static void campo(const QStyleOption *opcao, QPainter *p)
    {
        const QRect r = opcao->rect;
        p->fillRect(r.adjusted(1, 1, -1, -1), opcao->palette.base());
        const bool foco = opcao->state & State_HasFocus;
        contorno(p, r,
                 foco ? opcao->palette.highlight().color().darker(125) : opcao->palette.window().color().darker(140));
        // A faint one-pixel line just inside the top edge, inset two pixels at each end.
        p->fillRect(r.left() + 2, r.top() + 1, r.width() - 4, 1, QColor(0, 0, 0, 18));
    }

    // Below the title, as Fusion places it.
    void grupo(const QStyleOption *opcao, QPainter *p, const QGroupBox *caixa) const
    {
        constexpr int margem = 3;
        // A group box with no checkbox and no title starts its frame 3 pixels down; otherwise, or
        // with no QGroupBox, it starts below the taller of the indicator and a text line, plus 3.
        const int topo = caixa && !caixa->isCheckable() && caixa->title().isEmpty()
                             ? margem
                             : qMax(pixelMetric(PM_ExclusiveIndicatorHeight), opcao->fontMetrics.height()) + margem;
        contorno(p, opcao->rect.adjusted(0, topo, 0, 0), opcao->palette.window().color().darker(125));
    }
};

} // namespace

void configurarAplicacao(QApplication &app)
{
    QApplication::setApplicationName(QStringLiteral("Vestra"));
    // QApplication takes ownership of the style object passed to setStyle.
    QApplication::setStyle(new EstiloVestra);
    configurarIdioma(app);
}

void definirFormatos()
{
    QLocale brasil(QLocale::Portuguese, QLocale::Brazil);
    // With the group separator omitted, 1234.5 prints as "1234,5" with no thousands dot.
    brasil.setNumberOptions(QLocale::OmitGroupSeparator);
    QLocale::setDefault(brasil);
}

QPixmap imagemVestra(const QSize &tamanho, const QString &subtitulo)
{
    QPixmap p(tamanho);
    QPainter g(&p);
    QLinearGradient fundo(0, 0, 0, tamanho.height());
    fundo.setColorAt(0, QColor(0x0B, 0x3D, 0x5C));
    fundo.setColorAt(1, QColor(0x14, 0x6C, 0x8C));
    g.fillRect(p.rect(), fundo);
    g.setPen(Qt::white);
    QFont f = g.font();
    f.setBold(true);
    // The title font is a fifth of the height, at least 12 pixels: a 100-pixel-high picture gets
    // 20-pixel text, centred in the top two thirds.
    f.setPixelSize(qMax(12, tamanho.height() / 5));
    g.setFont(f);
    QRect alto = p.rect();
    alto.setBottom(tamanho.height() * 2 / 3);
    g.drawText(alto, Qt::AlignCenter, QStringLiteral("Vestra"));
    if (!subtitulo.isEmpty()) {
        f.setBold(false);
        f.setPixelSize(qMax(10, tamanho.height() / 14));
        g.setFont(f);
        QRect baixo = p.rect();
        // The subtitle starts at mid-height, inside the lower part of the title's area, in a font
        // a fourteenth of the height and at least 10 pixels.
        baixo.setTop(tamanho.height() / 2);
        g.drawText(baixo, Qt::AlignHCenter | Qt::AlignTop, subtitulo);
    }
    return p;
}

QString enderecoHomepage(const QString &vestraIni)
{
    return io::lerIni(vestraIni, QStringLiteral("GERAL"), QStringLiteral("HOMEPAGE"),
                      QStringLiteral("https://www.vestra.com.br/"));
}

} // namespace vestra
