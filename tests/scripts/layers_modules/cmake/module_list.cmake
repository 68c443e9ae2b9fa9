# A module list with an upward use, a layer the table does not give, and a folder missing.
pelu_module(core_low core/low LAYER 1)
pelu_module(core_high core/high LAYER 2 USES core_low)
pelu_module(core_side core/side LAYER 2
  USES core_high)
pelu_module(core_under core/low/under LAYER 1 USES core_side)
