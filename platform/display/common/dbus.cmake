# The displays' own D-Bus client, included from platform/CMakeLists.txt (paths are relative to
# platform/): the message format (display/common/dbus_message.cpp) and the probe that asks the
# session bus whether a screen reader wants the program (display/common/accessibility_probe.cpp),
# both in pevrold_platform_display_common. No bus library is linked.
#
# The probe's tests start a session bus of their own (dbus-daemon) and the accessibility bus
# launcher (at-spi2-core); they skip where either is missing. The message reader's fuzz target is
# built and run by `make fuzz`.
pevrold_test(platform_display_dbus_test SOURCES
    display/common/dbus_message_test.cpp
    display/common/accessibility_probe_test.cpp
    DEPENDS pevrold_platform_display_common pevrold_x_session)
