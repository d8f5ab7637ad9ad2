#pragma once
// The archive's search field: magnifying glass, a frameless text field and a clear button that
// appears while there is text, on a rounded control background.

#include <QWidget>

class QLabel;
class QLineEdit;

namespace bc {

class PlainButton;

class SearchField : public QWidget {
    Q_OBJECT
public:
    explicit SearchField(QWidget* parent = nullptr);
    QLineEdit* lineEdit() const { return m_edit; }
    PlainButton* clearButton() const { return m_clear; }
    QString text() const;
    // Sets the text without echoing it back through textEdited.
    void setText(const QString& text);

signals:
    void textEdited(const QString& text);

protected:
    void paintEvent(QPaintEvent*) override;
    void changeEvent(QEvent* e) override;

private:
    void updateClear();
    void applyPalette();

    QLineEdit* m_edit;
    PlainButton* m_clear;
    QLabel* m_glass;
};

} // namespace bc
