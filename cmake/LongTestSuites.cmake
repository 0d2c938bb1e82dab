# Suites registered case by case where CTest runs a suite as one process (see ORVEX_TEST_PROCESS in
# OrvexTesting.cmake): those whose cases take tens of seconds under a sanitizer. Apart, the cores share
# them, and CTest starts them first.
set(ORVEX_LONG_TEST_SUITES
  ThreadedStreamBufferTransferTest
)
