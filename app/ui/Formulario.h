#pragma once

// Forms declared as rows: each row lists its cells, a caption and the field
// it names (the caption's buddy, so its "&" shortcut reaches the field). The
// grid is laid out in pairs of columns, caption then field; a field may span
// further pairs, and a cell without caption puts its field (a group box) in
// the caption's column too. The columns that hold fields share the width
// equally; captions take what they need.

#include <QList>
#include <QString>

#include <initializer_list>

class QGridLayout;
class QLabel;
class QLayout;
class QWidget;

namespace vestra {

struct Celula {
    QString rotulo;          // empty: no caption, the field starts in its column
    QWidget *campo = nullptr;
    int colunas = 1;         // grid columns the field takes
    QLayout *layout = nullptr; // instead of `campo`: several widgets in one cell
    QLabel **rotuloCriado = nullptr; // receives the caption made (to name or change it)
};

class Formulario {
public:
    // Lays the form out on `pagina`.
    explicit Formulario(QWidget *pagina);

    // The next row, its cells from the left. A caption's buddy is its
    // field, or the first widget of its layout.
    Formulario &linha(std::initializer_list<Celula> celulas);
    Formulario &linha(const QList<Celula> &celulas); // rows read from a description
    // Stretch below the last row, so the rows keep their height.
    void fim();

    QGridLayout *grade() const { return m_grade; }

private:
    QWidget *m_pagina;
    QGridLayout *m_grade;
    int m_linha = 0;
};

} // namespace vestra
