#include "app/ui/Aparencia.h"

#include "platform/io/IniFile.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLinearGradient>
#include <QLocale>
#include <QPainter>
#include <QTranslator>

namespace vestra {

void configurarIdioma(QApplication &app)
{
    definirFormatos();
    const QString pasta = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    for (const QString &nome : {QStringLiteral("qtbase_pt_BR"), QStringLiteral("qt_pt_BR")}) {
        auto *t = new QTranslator(&app);
        if (t->load(nome, pasta))
            app.installTranslator(t);
        else
            delete t;
    }
}

void configurarAplicacao(QApplication &app)
{
    QApplication::setApplicationName(QStringLiteral("Vestra"));
    configurarIdioma(app);
}

void definirFormatos()
{
    QLocale brasil(QLocale::Portuguese, QLocale::Brazil);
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
