#pragma once

// The conversion worker's thread body: walks the input list once, converts every
// file with ConvertOneFile and reports through the progress block; the number of
// files converted is left in resultCount. Stops before the next file once
// `running` is cleared.
void ConversionWorker();
