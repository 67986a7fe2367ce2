// OpenSSL, which Qt's TLS backend loads for the update feed's tests, keeps a thread's error
// queue until that thread ends; a test that ends while Qt's network thread still holds one
// shows it as a leak that is none of ours.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libcrypto.so\n"
           "leak:libssl.so\n";
}
