// qeltool defs: a machine-type definition file as JSON.

#include "ParamTool.h"

namespace qeltool {
namespace {

// Loads the definition file named on the command line (argPath turns the argument into a path) and
// prints the model name and every definition as JSON.
int runDefs(const std::string& cfg) {
    qel::DefinitionsResult loaded = qel::LoadDefinitions(argPath(cfg));
    // The error text is the definition-error caption, then the loader's message.
    if (!loaded.Ok()) {
        fail(std::string(qel::kDefinitionErrorCaption) + ": " + loaded.Message);
    }
    const qel::TQELFormatData& formats = *loaded.Definitions;
    Json defs = Json::array();
    // One object per definition in file order; "min" and "max" are written even when "hasRange" is
    // false.
    for (const qel::TFormat& f : formats.Definitions) {
        defs.push_back({{"id", f.DataId},
                        {"size", f.Size},
                        {"description", utf8(f.Description)},
                        {"hasRange", f.HasRange},
                        {"min", f.Minimum},
                        {"max", f.Maximum}});
    }
    printJson({{"model", utf8(formats.ModelName)}, {"definitions", std::move(defs)}});
    return 0;
}

} // namespace

void registerDefsCommand(CLI::App& app, int& exitCode) {
    static std::string cfg;
    CLI::App* defs = app.add_subcommand("defs", "List a machine-type definition file as JSON");
    defs->add_option("CFG", cfg, "definition file (.cfg)")->required();
    // The callback reads the static cfg, which CLI11 has filled by the time it runs.
    defs->callback([&exitCode] { exitCode = guarded([] { return runDefs(cfg); }); });
}

} // namespace qeltool
