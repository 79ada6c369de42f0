// The name and version as text in the program's data, so that a loose copy
// of MIXLOAD.COM can be told apart with a text search (FIND, strings);
// MIXLOAD /? prints it too. "used" keeps it through link-time optimisation,
// and the DOS linker script keeps its section through --gc-sections.
// MIXLOAD_VERSION comes from the project's version.
__attribute__((used, section(".version")))
extern const char mixload_version[] = "MIXLOAD " MIXLOAD_VERSION;
