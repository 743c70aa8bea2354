// A library that sits next to the test program only, as a DLL planted beside a
// downloaded checker would: the optional-library loader must not pick it up.
extern "C" __declspec(dllexport) int norvoPlanted() {
    return 4711;
}
