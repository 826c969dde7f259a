// Every Qt Widgets header includes this one first. quorin_core finds this
// file ahead of Qt's: a core file that reaches a widget header, directly or
// through one of ours, stops the build here.
#error "a widget header in a quorin_core file: keep widgets in quorin_app (see app/CMakeLists.txt)"
