/*
 * Converts rows between two files in one pass: it reads the input, settles the modem model and
 * only then writes. The option, the input's content and the output's name may each give a model,
 * and those that do must agree, so a refusal comes before the output is touched.
 */
#include "cli/convert.h"

#include "cli/policydialogs.h"
#include "cli/rowfiles.h"

namespace z7::cli {

ExitCode convertRows(const CommandLine &line, quint64 setSeed, Console &console)
{
    const QString in = line.arguments.value(0);
    const QString out = line.arguments.value(1);
    const ModelInfo *given = nullptr;
    if (!line.model.isEmpty()) {
        given = modelOfText(line.model);
        if (!given || !given->setFileSuffix) {
            console.message(QStringLiteral("--model takes KR-330, KR-320 or KR-310 (or H, I, K), not \"%1\"").arg(line.model));
            return ExitCode::Usage;
        }
    }
    const RowsRead read = readRowsFile(in, setSeed);
    if (!read.error.isEmpty()) {
        console.message(boxLines(read.error));
        return ExitCode::File;
    }
    const ModelInfo *outModel = rowsFileKind(out) == RowsFileKind::Set ? modelOfSetFileName(out) : nullptr;
    // Two known models are needed for a contradiction; a null one, such as that of an output that
    // is no set file, passes.
    for (const auto &[file, model] : {std::pair{in, read.model}, std::pair{out, outModel}}) {
        if (given && model && model != given) {
            console.message(QStringLiteral("%1 is of the %2, --model says %3")
                                .arg(file, QLatin1String(model->name), QLatin1String(given->name)));
            return ExitCode::Usage;
        }
    }
    // Without --model the loop above compares nothing, so input and output are held against each
    // other here.
    if (read.model && outModel && read.model != outModel) {
        console.message(QStringLiteral("%1 is of the %2, %3 is named for the %4")
                            .arg(in, QLatin1String(read.model->name), out, QLatin1String(outModel->name)));
        return ExitCode::Usage;
    }
    const ModelInfo *model = given ? given : read.model ? read.model : outModel;
    if (const QString error = writeRowsFile(out, read.rows, model, setSeed); !error.isEmpty()) {
        console.message(boxLines(error));
        return ExitCode::File;
    }
    return ExitCode::Done;
}

} // namespace z7::cli
