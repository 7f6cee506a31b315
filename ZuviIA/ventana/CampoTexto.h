#pragma once

#include <QPlainTextEdit>

#include <functional>

// The main window's text field. Return sends; Shift+Return starts a new
// line. A paste that would make the text longer than an instruction may
// be is refused before the field takes it: laid out, a megabyte on one
// line would hold the window for seconds, and it could never be sent.
class CampoTexto : public QPlainTextEdit {
    Q_OBJECT

public:
    // `alRechazar` gets the whole text the paste would have made.
    CampoTexto(std::function<void()> alEnviar, std::function<void(const QString& texto)> alRechazar,
               QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void insertFromMimeData(const QMimeData* origen) override;

private:
    std::function<void()> alEnviar_;
    std::function<void(const QString&)> alRechazar_;
};
