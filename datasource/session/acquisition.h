// The end of an acquisition: the one way the session gives the scanner back,
// on every move to state 5 or lower and at unload.
#ifndef K240_SESSION_ACQUISITION_H
#define K240_SESSION_ACQUISITION_H

// Why the acquisition ends.
enum class AcquisitionEnd {
    BatchDone,    // the last image was delivered: the device is released normally
    Stopped,      // the application stopped it (reset, disable, close, unload)
};

// Gives up a memory image in progress, releases the automatic correction,
// ends the scan job (with the abort command unless the batch is done) and
// unlocks and closes the device link. Harmless when nothing is running.
void EndAcquisition(AcquisitionEnd reason);

#endif  // K240_SESSION_ACQUISITION_H
