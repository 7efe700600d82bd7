/*
 * Lets widgets that paint their own text or bars be read by accessibility clients. ExposeAs stores
 * the wanted role in a dynamic property on the widget and, on its first call, installs
 * PaintedFactory with Qt. When Qt asks the factory for an interface, it answers only for widgets
 * that carry that property. A StaticText role gets an object with a read-only text interface over
 * the widget's accessible name. Any other role gets a plain widget interface whose Name is that
 * accessible name.
 */
#include "htmlbox/accessible_text.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QVariant>
#include <QWidget>

namespace {

// The property name links ExposeAs, which sets it, and PaintedFactory, which reads it.
const char* const kRoleProperty = "pelmarkAccessibleRole";

// A painted widget read as a role of its own; its text is its accessible name.
class PaintedAccessible : public QAccessibleWidget {
public:
    PaintedAccessible(QWidget* widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}
    QString text(QAccessible::Text t) const override {
        // Only the Name is taken from accessibleName; the description and the other texts keep
        // QAccessibleWidget's answers.
        if (t == QAccessible::Name) return widget()->accessibleName();
        return QAccessibleWidget::text(t);
    }
};

class StaticTextAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit StaticTextAccessible(QWidget* widget)
        : QAccessibleWidget(widget, QAccessible::StaticText) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        // Offering the text interface lets a client read the text by offsets, as it would a
        // label's.
        if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    QString text(QAccessible::Text t) const override {
        // Both Name and Value give the accessible name, so clients that read either one hear the
        // same text.
        if (t == QAccessible::Name || t == QAccessible::Value) return widget()->accessibleName();
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        // Marked read-only and not focusable, so the text is not presented as something to edit or
        // tab to.
        s.readOnly = true;
        s.focusable = false;
        return s;
    }

    // The text interface: the whole text, read only, nothing selected.
    void selection(int, int* start, int* end) const override { *start = *end = 0; }
    // No selections exist, so every selection setter below does nothing.
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    // mid shortens a range that runs past the end: for the name "Ready", text(1, 3) is "ea" and
    // text(3, 10) is "dy".
    QString text(int start, int end) const override { return Whole().mid(start, end - start); }
    int characterCount() const override { return static_cast<int>(Whole().size()); }
    // No per-character geometry is known, so an empty rectangle is returned and offsetAtPoint
    // finds no character anywhere.
    QRect characterRect(int) const override { return QRect(); }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    // No attributes: the run is collapsed to the asked offset.
    QString attributes(int offset, int* start, int* end) const override {
        *start = *end = offset;
        return QString();
    }

private:
    // Read at each call, so a change to the accessible name is seen the next time a client asks.
    QString Whole() const { return widget()->accessibleName(); }
};

// Returns nullptr for objects that are not widgets and for widgets without the role property, so
// this factory answers only for widgets passed to ExposeAs.
QAccessibleInterface* PaintedFactory(const QString&, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget) return nullptr;
    const QVariant role = widget->property(kRoleProperty);
    if (!role.isValid()) return nullptr;
    // Only StaticText gets the text interface; any other role number is cast back to a role as it
    // was stored.
    if (role.toInt() == QAccessible::StaticText) return new StaticTextAccessible(widget);
    return new PaintedAccessible(widget, static_cast<QAccessible::Role>(role.toInt()));
}

}  // namespace

void ExposeAs(QWidget* widget, QAccessible::Role role) {
    // A function-local static is initialised once, so the factory is installed on the first call
    // only, however many widgets are exposed.
    static const bool installed = [] {
        QAccessible::installFactory(PaintedFactory);
        return true;
    }();
    (void)installed;
    // The role is stored as an int, because PaintedFactory reads it back with toInt.
    widget->setProperty(kRoleProperty, static_cast<int>(role));
}

void ExposeAsStaticText(QWidget* widget) {
    ExposeAs(widget, QAccessible::StaticText);
}
