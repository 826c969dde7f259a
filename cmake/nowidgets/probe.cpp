// Compiled at configure time with the guard ahead of Qt Widgets' own
// headers: it must fail, or the guard no longer holds.
#include <QWidget>
int main() { return 0; }
