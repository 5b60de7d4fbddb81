#include "pc98/bios.h"
#include "pc98/dos.h"
#include "pc98/firmware.h"
#include "pc98/printer.h"

namespace pc98 {

void install_firmware() {
  register_firmware(0x0, fw::ginit);
  register_firmware(0x1, fw::gscreen);
  register_firmware(0x2, fw::gview);
  register_firmware(0x4, fw::gpalette);
  register_firmware(0x5, fw::gcls);
  register_firmware(0x6, fw::gpset);
  register_firmware(0x7, fw::gbox);
  register_firmware(0xD, fw::gkanji);
  register_cg_reader(fw::cg_read);
  register_ports(printer::port_in, printer::port_out);
  dos::register_printer(dos::PrinterDevice{printer::open, printer::write, printer::fail, printer::close});
}

}  // namespace pc98
