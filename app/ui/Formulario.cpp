/*
 * Builds a grid form one row per linha call. Each cell adds an optional caption label with the
 * field as its buddy, then the field or layout spanning its columns. m_linha advances once per
 * row, and fim stretches the row after the last one.
 */
#include "app/ui/Formulario.h"

#include <QGridLayout>
#include <QLabel>
#include <QLayout>
#include <QWidget>

namespace vestra {

Formulario::Formulario(QWidget *pagina) : m_pagina(pagina), m_grade(new QGridLayout(pagina)) {}

Formulario &Formulario::linha(std::initializer_list<Celula> celulas)
{
    return linha(QList<Celula>(celulas));
}

Formulario &Formulario::linha(const QList<Celula> &celulas)
{
    int coluna = 0;
    for (const Celula &c : celulas) {
        QWidget *alvo = c.campo;
        // With only a layout, the buddy is its first item's widget, which is null when that item
        // is a spacer or a nested layout.
        if (!alvo && c.layout && c.layout->count() > 0)
            alvo = c.layout->itemAt(0)->widget();
        if (!c.rotulo.isEmpty()) {
            auto *rotulo = new QLabel(c.rotulo, m_pagina);
            rotulo->setBuddy(alvo);
            m_grade->addWidget(rotulo, m_linha, coluna++);
            if (c.rotuloCriado)
                *c.rotuloCriado = rotulo;
        }
        // The field columns share the width, so a field beside a wide one
        // keeps room for its whole value.
        if (!c.rotulo.isEmpty())
            m_grade->setColumnStretch(coluna, 1);
        if (c.campo)
            m_grade->addWidget(c.campo, m_linha, coluna, 1, c.colunas);
        else if (c.layout)
            m_grade->addLayout(c.layout, m_linha, coluna, 1, c.colunas);
        // A captioned cell takes 1 + colunas grid columns, so two captioned one-column cells fill
        // columns 0 to 3.
        coluna += c.colunas;
    }
    ++m_linha;
    return *this;
}

void Formulario::fim()
{
    m_grade->setRowStretch(m_linha, 1);
}

} // namespace vestra
