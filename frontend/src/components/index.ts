export { Accordion, AccordionContent, AccordionItem, AccordionTrigger } from "./Accordion";
export { Button, type ButtonProps, type ButtonVariant } from "./Button";
export { Dialog, DialogClose, DialogContent, DialogDescription, DialogTitle, DialogTrigger } from "./Dialog";
export { Select, type SelectOption, type SelectProps } from "./Select";
export { Switch, type SwitchProps } from "./Switch";
export { Tabs, TabsContent, TabsList, TabsTrigger } from "./Tabs";
export { clipForDisplay } from "./clipText";
export { cx } from "./cx";
export { FOCUS_RING, FOCUS_RING_ON_BLUE } from "./focusRing";
