// A shared object that the module tests load from a drive: one export.
extern "C" int KqTestModuleAnswer() { return 42; }
