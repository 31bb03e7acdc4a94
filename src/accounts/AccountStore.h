#pragma once

class IMyDbClsInt;
class TMyComm;
class tAccProfileList;

// Appends a profile for every stored account row of this program, in the
// store's order, each with its reply menu loaded. Main thread (it uses the store).
void LoadProfiles(IMyDbClsInt& store, tAccProfileList& ProfileList);

// Start-up reading: the served-account profiles into MyCommTemp.ProfileList,
// then the settings (GetSysSet).
void ReadSysSet(IMyDbClsInt& store, TMyComm& MyCommTemp);
