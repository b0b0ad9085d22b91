#pragma once
// The editor's status bar: a row of fields, each shown whole or not at all. Each field has a width
// it takes while there is room (a stable layout while the caret moves); when the bar is too
// narrow the fields first give up that room down to their text, measured in the font that draws
// them, then the last field (the read and display times and the path) drops its times and shortens
// its path by whole folders ("…/b/c.txt"), then whole fields go, least useful first. The bar's
// tooltip then holds every field's whole text. GUI thread only.
#include <QStatusBar>
#include <QString>
#include <QStringList>

#include <vector>

class QLabel;

namespace rg_Quorin_app {

class EditorStatusBar : public QStatusBar {
public:
    struct Field {
        int width;  // pixels while there is room (not scaled); 0 for the last field, which takes the rest
        QString text;
    };
    EditorStatusBar(QWidget* parent, const std::vector<Field>& fields);

    int fieldCount() const { return int(m_fields.size()); }
    // A field's whole text (for the last: the times and the path, joined by ", ").
    QString fieldText(int index) const;
    // The label that shows it; hidden while the field gave way.
    QLabel* fieldLabel(int index) const { return m_fields[size_t(index)].label; }
    // The fields before the last, in order; the bar is laid out again once, when one changed.
    void setFieldTexts(const QStringList& texts);
    // The last field: times ("读入 19 毫秒") and the path (or the name of a new page).
    void setTimesAndPath(const QStringList& times, const QString& path);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Slot {
        int width = 0;
        QString text;
        QLabel* label = nullptr;
    };
    // The forms of the last field, most complete first.
    QStringList lastFieldForms() const;
    void arrange();

    std::vector<Slot> m_fields;
    QStringList m_times;
    QString m_path;
};

}  // namespace rg_Quorin_app
