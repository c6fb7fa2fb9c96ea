#pragma once

// The hairline divider every block of the inspector draws with.

class QFrame;
class QWidget;

namespace vorlane {

// A 1-px line across the column in the stroke colour.
QFrame* inspectorDivider(QWidget* parent);

}  // namespace vorlane
