#pragma once

#include <QString>
#include <string_view>

// What became of one input file of a run.
enum class FileOutcome
{
    Converted,
    NotLoaded, // no decoder made a picture of it
    TooLarge, // every decoder that got as far as its size refused it as too large
    ClaimsTooMuch, // refused for a size within the limit that is more than its bytes can hold
    StepFailed, // an image step gave no picture (`step` names it)
    EncoderRefused, // the picture could not be brought to its output depth or encoded
    WriteFailed, // the output file could not be written; an earlier file there is unchanged
    NameTakenByFolder, // the output name is an existing folder
    NameUsedInRun, // an earlier file of the same run was written under this name
    MaskNamesInput, // the filename mask names the input file itself
};

// An outcome, for a failed step the name of its row in the pipeline, and what else tells
// the reason: the size a file claims ("65500 x 24065"), the system's word for a failed write.
struct Outcome
{
    FileOutcome kind = FileOutcome::NotLoaded;
    std::string_view step;
    QString detail = {};

    bool converted() const { return kind == FileOutcome::Converted; }
    bool operator==(const Outcome&) const = default;
};
