#pragma once

class QDialog;
class QWidget;

// Runs a dialog's nested event loop until the dialog is done. Only its owner takes no input
// meanwhile, so that other windows (a modeless one) stay usable. Before the loop starts,
// open readers give back the bytes they hold beyond their message, so that messages behind
// it are handled inside the loop.
int RunModalLoop(QDialog& dialog, QWidget* owner);

// The same for a message box, over which no other window takes input.
int RunMessageBoxLoop(QDialog& box);

// Ends a dialog's modal run. When runs nested inside it are still going, it stays on the
// screen and its run ends once they have all ended.
void EndModalLoop(QDialog& dialog, int result);

// The window of the innermost modal run; null when none runs.
QWidget* InnermostModalWindow();

// The preparation of RunModalLoop for any other nested loop (a context menu).
void PrepareNestedLoop();
