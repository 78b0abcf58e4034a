#pragma once

class QWidget;

namespace z7 {

// Makes the owner-drawn controls visible to screen readers and UI automation:
// buttons as push buttons (toggle buttons while they stay down) that can be
// pressed, progress bars with their value, panels with their caption.
// Every control calls it on construction; calling it again does nothing.
void installControlsAccessibility();

// Tells assistive tools that a control's name, state or value changed.
void notifyAccessibleNameChanged(QWidget *widget);
void notifyAccessibleStateChanged(QWidget *widget, bool checked, bool pressed);
void notifyAccessibleValueChanged(QWidget *widget, int value);

} // namespace z7
