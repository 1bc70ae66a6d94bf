// qeltool rebuild: a parameter image parsed and built anew.

#include "ParamTool.h"

namespace qeltool {
namespace {

// Returns 0 only when every step succeeds; chooseType, loadImage and writeImage each print their
// message and throw Failed, which guarded turns into exit status 1.
int runRebuild(const std::string& config, const std::string& name, const std::string& image,
               const std::string& out) {
    const TypeChoice type = chooseType(config, name, image);
    auto data = loadImage(*type.settings, image);
    writeImage(*data, out);
    return 0;
}

} // namespace

void registerRebuildCommand(CLI::App& app, int& exitCode) {
    // Static so these option targets outlive this function: CLI11 fills them, and runs the
    // callback that reads them, later, inside app.parse.
    static ImageOptions image;
    static std::string input;
    static std::string output;
    CLI::App* rebuild = app.add_subcommand("rebuild", "Parse a parameter image and build it anew");
    addImageOptions(rebuild, image);
    allowAutoType(rebuild);
    rebuild->add_option("IMAGE", input, "parameter image")->required();
    rebuild->add_option("-o,--output", output, "image to write (- for standard output)")
        ->required();
    rebuild->callback([&exitCode] {
        exitCode = guarded([] { return runRebuild(image.config, image.type, input, output); });
    });
}

} // namespace qeltool
