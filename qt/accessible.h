#pragma once

class QAccessibleInterface;
class QObject;
class QString;

namespace lanyue {

// What screen readers are told about the window, the picture panel and the
// text boxes, for QAccessible::installFactory; nullptr for every other object.
QAccessibleInterface *accessibleInterface(const QString &className, QObject *object);

} // namespace lanyue
