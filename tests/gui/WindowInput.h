// Input as the window system delivers it, through Qt's own entry points (exported for its
// tests): the event goes to the window, which routes it to the widget under the pointer or
// with the focus (or to an open popup), and a window blocked by a modal dialog ignores it.
#pragma once

#include <QEvent>
#include <QPointF>
#include <QString>
#include <QWindow>

QT_BEGIN_NAMESPACE
Q_GUI_EXPORT void qt_handleMouseEvent(QWindow* window, const QPointF& local, const QPointF& global,
                                      Qt::MouseButtons state, Qt::MouseButton button,
                                      QEvent::Type type, Qt::KeyboardModifiers mods, int timestamp);
Q_GUI_EXPORT void qt_handleKeyEvent(QWindow* w, QEvent::Type t, int k, Qt::KeyboardModifiers mods,
                                    const QString& text, bool autorep, ushort count);
QT_END_NAMESPACE
