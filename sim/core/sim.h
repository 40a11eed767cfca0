#pragma once
// The simulated controller for tests. Include this one header.
//
// - SimHarness (simharness.h): the fixture. Make devices with
//   harness.device(kq7Model(1785), "05"); put them on a pseudo-terminal
//   RS-485 line (serialLine(38400, dev), then mapComPort(appFolder, 3,
//   line.path())), on the simulated USB bus (plugUsb(dev, "product")), or on
//   TCP 127.0.0.N:5001 (tcp(dev)). Programs reach the USB bus through the
//   simulated libKinovarCom.so: link a test with kinovar_sim_usb_test()
//   (CMake) for in-process use, and give children childEnvironment().
// - Motion (simmotion.h): axes move by the device's clock at the speed set
//   ("HS=" / "HSPD="), never by how often they are read; a move stops on its
//   target, a jog runs until a stop. SimDevice::setClock gives a test its own
//   clock, setTimeScale (or SimHarness::setTimeScale) runs motion faster.
// - SimDevice (simdevice.h): one controller: state (withState), the
//   interpreter of its family, scheduled faults (addFault: silence, empty
//   reply, CR-only reply, zero USB packet, split reply with a gap, delay,
//   refusal, raw bytes, dropped link or device, failed USB open; on RS-485
//   also a reply sent slowly, one character at a time, and a trickle that
//   never ends).
// - SimTranscript (simtranscript.h): every exchange, open and close, with
//   the process that made it.
// - Models (simmodel.h): kq7Model(lines), kq7Zq8Model, kq7BoardModel (QZV),
//   kq7BoardFModel (QZV-F), kn7Model, lq7Model, lf3Model, kw9Model.
// - Commands (simcommands.h): per-family handler tables; add a file
//   sim/families/<name>_handlers.cpp with KINOVAR_SIM_HANDLERS to grow them.
//   The core (core_handlers.cpp) answers "DN", "DN=", "ID", "VER", "SA"
//   reads and writes (program memory of the model's size; "?" beyond it),
//   "STORE", "SR" t "=" v, and the KQ7 values "HS", "LS", "ACC", "DEC",
//   "SSPDMX".."SSPDMU", "SDM". Unknown commands get "?" and the command.
#include "sim/core/simcommands.h"
#include "sim/core/simdevice.h"
#include "sim/core/simharness.h"
#include "sim/core/simmodel.h"
#include "sim/core/simmotion.h"
#include "sim/transports/simserial.h"
#include "sim/core/simstate.h"
#include "sim/transports/simtcp.h"
#include "sim/core/simtranscript.h"
#include "sim/transports/simusb.h"
