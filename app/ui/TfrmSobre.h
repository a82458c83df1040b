#pragma once

#include <QDialog>

namespace vestra {

// About: only a picture.
class TfrmSobre : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSobre(QWidget *parent = nullptr);
};

} // namespace vestra
